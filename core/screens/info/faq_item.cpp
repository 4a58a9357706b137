/*
 * Builds a panel with a clickable question over an answer that can be folded away. A tap on the
 * header and a direct call both go through setExpanded, which changes the flag, the answer's
 * visibility and the arrow together and then emits expandedChanged.
 */
#include "core/screens/info/faq_item.h"

#include "engine/ui/icons.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kFaqItemPadding = 16;
constexpr int kArrowSize = 24;
constexpr engine::ui::TextStyle kQuestionStyle {15, QFont::Bold, palette::kWhite};
constexpr engine::ui::TextStyle kAnswerStyle {14, QFont::Normal, palette::kGrey};
} // namespace

FaqItem::FaqItem(const QString &question, const QString &answer, const QString &name,
                 QWidget *parent)
    : Card(parent),
      _header(new engine::ui::Card),
      _arrow(new engine::ui::IconLabel(QStringLiteral("expand_more"), palette::kGrey, kArrowSize)),
      _answer(engine::ui::makeLabel(answer, kAnswerStyle))
{
    setObjectName(name);
    // The header is the tap target: the whole width of the panel, without a look of its own.
    _header->setObjectName(name + QStringLiteral("Header"));
    _header->setClickable(true);
    _header->setBackground(palette::kTransparent);
    _header->setBorderColor(palette::kTransparent);
    _header->setAccessibleName(question);
    auto *questionLabel = engine::ui::makeLabel(question, kQuestionStyle);
    questionLabel->setWordWrap(true);
    auto *headerRow = new QHBoxLayout(_header);
    // The right margin is 16 - 4 = 12, so the arrow sits a little nearer the edge than the text
    // does on the left.
    headerRow->setContentsMargins(kFaqItemPadding, kFaqItemPadding, kFaqItemPadding - 4,
                                  kFaqItemPadding);
    headerRow->setSpacing(8);
    headerRow->addWidget(questionLabel, 1);
    headerRow->addWidget(_arrow, 0, Qt::AlignVCenter);
    connect(_header, &engine::ui::Card::clicked, this, [this] { setExpanded(!_expanded); });

    _answer->setObjectName(name + QStringLiteral("Answer"));
    _answer->setWordWrap(true);
    // No top margin: the header's own bottom padding of 16 already separates the question from the
    // answer.
    _answer->setContentsMargins(kFaqItemPadding, 0, kFaqItemPadding, kFaqItemPadding);
    // An explicit hide is needed, or the label would appear along with its parent. A hidden widget
    // takes no room in the column, so the collapsed panel is only as high as its header.
    _answer->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_header);
    column->addWidget(_answer);
}

void FaqItem::setExpanded(bool expanded)
{
    // Setting the state it already has changes nothing and emits no signal, so expandedChanged
    // always means a real change.
    if (expanded == _expanded)
        return;
    _expanded = expanded;
    _answer->setVisible(expanded);
    _arrow->setIcon(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                    expanded ? palette::kAccent : palette::kGrey, kArrowSize);
    // Emitted last, so a listener that calls isExpanded() or looks at the answer finds the new
    // state.
    Q_EMIT expandedChanged(expanded);
}

} // namespace kelvane
