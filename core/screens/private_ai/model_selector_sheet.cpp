/*
 * Builds the list from which the user picks a model, and shows it as a bottom sheet. open()
 * creates the sheet and gives it to a modal; the sheet's constructor makes one clickable card per
 * model and puts them in a scroll area that asks for their full height. A click on a card closes
 * the modal and then passes the model to the callback. The selection is fixed when the rows are
 * built, so a new choice shows only when the sheet is opened again.
 */
#include "core/screens/private_ai/model_selector_sheet.h"

#include "core/screens/private_ai/chat_bubble.h"
#include "core/screens/private_ai/chat_content.h"
#include "engine/ui/elided_label.h"
#include "engine/ui/icons.h"
#include "engine/ui/modal.h"
#include "engine/ui/pill_badge.h"
#include "engine/ui/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvane {

namespace palette = engine::ui::palette;

namespace {
constexpr int kRowPadding = 12;
constexpr int kModelSelectorSheetRowSpacing = 8;
constexpr int kRowRadius = 14;
constexpr int kCircle = 40;
constexpr int kCircleGlyph = 22;
constexpr int kModelSelectorSheetCheckSize = 22;
constexpr int kModelSelectorSheetBadgeTextSize = 10;
constexpr int kBadgeMaxWidth = 120;
constexpr qreal kCircleTint = 0.15;
constexpr qreal kSelectedOutline = 1.5;
constexpr qreal kUnselectedFill = 0.55;
constexpr int kHeaderBottom = 16;
constexpr engine::ui::TextStyle kModelSelectorSheetTitleStyle {18, QFont::Bold, palette::kWhite};
constexpr engine::ui::TextStyle kModelSelectorSheetNameStyle {15, QFont::Medium, palette::kWhite};
constexpr engine::ui::TextStyle kSelectedNameStyle {15, QFont::Bold, palette::kWhite};
constexpr engine::ui::TextStyle kFreeStyle {12, QFont::DemiBold, palette::kGreen};

// A vertical scroll area that asks for its content's whole height: the sheet is as tall as its
// rows need until the window limits it, and then the rows scroll.
class FittingScrollArea : public QScrollArea
{
public:
    // The content must already have its layout, because sizeHint() below takes its size from it.
    // Resizable content follows the width of the area, which is why the horizontal bar can stay
    // off.
    explicit FittingScrollArea(QWidget *content)
    {
        setObjectName(QStringLiteral("modelListScroll"));
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidget(content);
    }
    // QScrollArea's own hint is capped at a limit based on the font height, which would make a
    // long list scroll even in a tall window. Here content 600 pixels high asks for 600, as the
    // frame width is 0 without a frame.
    QSize sizeHint() const override
    {
        const QSize content = widget()->sizeHint();
        return {content.width(), content.height() + 2 * frameWidth()};
    }
};

// Returns a widget without a parent; it gets one when the caller's layout is attached to the row.
// The colour is the model's own and tints the badge, except that a free model's badge is green.
QWidget *nameLine(const AiModel &model, bool isSelected, const QColor &colour)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kModelSelectorSheetRowSpacing);
    // A name or badge from the backend may be long: the name gives way first, then the badge.
    auto *name = new engine::ui::ElidedLabel(model.name);
    name->setObjectName(QStringLiteral("modelName"));
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    engine::ui::setTextStyle(name, isSelected ? kSelectedNameStyle : kModelSelectorSheetNameStyle);
    row->addWidget(name);
    auto *badge = new engine::ui::PillBadge(model.badge, model.isFree ? palette::kGreen : colour);
    badge->setObjectName(QStringLiteral("modelBadge"));
    badge->setTextSize(kModelSelectorSheetBadgeTextSize);
    // Without this cap a long badge could take the room of the name beside it.
    badge->setMaximumWidth(kBadgeMaxWidth);
    row->addWidget(badge);
    // The stretch takes the spare width, so the badge follows the name directly and doesn't move
    // to the far edge.
    row->addStretch(1);
    return line;
}
} // namespace

// The card keeps its own copy of the model, so model() stays valid when the caller's list is gone.
ModelRow::ModelRow(const AiModel &model, bool isSelected, QWidget *parent)
    : Card(parent), _model(model), _isSelected(isSelected)
{
    // The name contains the model's id, so a single row can be found by it, for example
    // "modelRow_abc" for the id "abc".
    setObjectName(QStringLiteral("modelRow_") + model.id);
    setClickable(true);
    setRadius(kRowRadius);
    // One parsed colour is used for the outline, the circle's tint, its glyph and the badge, so
    // they agree within a row.
    const QColor colour = private_ai::parseModelColor(model.colorHex);
    if (isSelected) {
        setBorderColor(colour);
        setBorderWidth(kSelectedOutline);
    } else {
        // Only the fill of an unselected row is thinned, to 55 % opacity; the selected row keeps
        // the card's own background and gets the outline.
        setBackground(palette::withOpacity(palette::kCard, kUnselectedFill));
    }

    auto *circle =
        new ChatAvatar(private_ai::modelIconName(model), palette::withOpacity(colour, kCircleTint),
                       colour, nullptr, kCircle, kCircleGlyph);
    auto *description = new engine::ui::ElidedLabel(model.description);
    description->setObjectName(QStringLiteral("modelDescription"));
    engine::ui::setTextStyle(description, engine::ui::text::kCaption);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(nameLine(model, isSelected, colour));
    texts->addWidget(description);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
    row->setSpacing(kRowPadding);
    row->addWidget(circle);
    // The texts take the spare width, which keeps the free label and the check at the right edge.
    // Both can appear together, the check last.
    row->addLayout(texts, 1);
    if (model.isFree)
        row->addWidget(engine::ui::makeLabel(QStringLiteral("Gratuito"), kFreeStyle));
    if (isSelected) {
        auto *check = new engine::ui::IconLabel(QStringLiteral("check_circle"), palette::kAccent,
                                                kModelSelectorSheetCheckSize);
        check->setObjectName(QStringLiteral("selectedCheck"));
        row->addWidget(check);
    }
}

// The selected row is found by comparing ids, so no row is marked when `selectedId` isn't in the
// list. An empty `onPick` is allowed: a click then only closes the sheet.
ModelSelectorSheet::ModelSelectorSheet(const QList<AiModel> &models, const QString &selectedId,
                                       PickCallback onPick, QWidget *parent)
    : QWidget(parent), _list(new QWidget), _onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("modelSelectorSheet"));
    auto *title = engine::ui::makeLabel(QStringLiteral("Escolha o Modelo de IA"),
                                        kModelSelectorSheetTitleStyle);
    auto *subtitle = engine::ui::makeLabel(QStringLiteral("Privacidade Zero-Logging em todos os "
                                                          "modelos"),
                                           engine::ui::text::kCaption);

    auto *rows = new QVBoxLayout(_list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kModelSelectorSheetRowSpacing);
    for (const AiModel &model : models) {
        auto *row = new ModelRow(model, model.id == selectedId, _list);
        // The model is captured by value, because the loop variable refers into the caller's list,
        // which may be gone by the time of the click. The modal is looked up at the click, since
        // the sheet isn't in one yet while it is being built.
        connect(row, &engine::ui::Card::clicked, this, [this, model] {
            if (auto *modal = engine::ui::Modal::of(this))
                modal->close(engine::ui::Modal::Accepted);
            if (_onPick)
                _onPick(model);
        });
        rows->addWidget(row);
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(title);
    column->addWidget(subtitle);
    column->addSpacing(kHeaderBottom);
    // The scroll area has the only stretch factor, so the title and subtitle stay in place while
    // the rows scroll.
    column->addWidget(new FittingScrollArea(_list), 1);
}

// The rows are direct children of `_list`, not of the sheet, and come back in the order they were
// created, which is the models' order.
QList<ModelRow *> ModelSelectorSheet::rows() const
{
    return _list->findChildren<ModelRow *>(Qt::FindDirectChildrenOnly);
}

// The sheet is created without a parent and handed to the modal. The returned pointer is for
// reaching the open sheet, not for deleting it.
ModelSelectorSheet *ModelSelectorSheet::open(QWidget *anchor, const QList<AiModel> &models,
                                             const QString &selectedId, PickCallback onPick)
{
    auto *sheet = new ModelSelectorSheet(models, selectedId, std::move(onPick));
    engine::ui::Modal *modal = engine::ui::Modal::showBottomSheet(anchor, sheet);
    modal->panel()->setBackground(palette::kBackground);
    return sheet;
}

} // namespace kelvane
