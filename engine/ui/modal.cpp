/*
 * Covers a window with a scrim and a panel, both driven by one progress value from 0 to 1. The
 * static show functions build the modal, show it and animate up; close() reports the result at
 * once and animates back down, after which the modal deletes itself. layoutPanel() is where the
 * scrim's tint and the panel's geometry are set, on each animation step and again when the window
 * resizes or the content needs a new layout.
 */
#include "engine/ui/modal.h"

#include "engine/ui/card.h"
#include "engine/ui/motion.h"
#include "engine/ui/palette.h"

#include <QEvent>
#include <QVBoxLayout>

namespace engine::ui {
namespace {
const QColor kScrim(0, 0, 0, 138); // 54 % black
constexpr int kDialogMaxWidth = 360;
constexpr int kDialogMargin = 24;
constexpr int kDialogPadding = 24;
constexpr int kSheetPadding = 16;
constexpr int kSheetRadius = 24;
constexpr qreal kSheetMaxHeight = 0.9; // of the window
constexpr int kHandleWidth = 40;
constexpr int kHandleHeight = 4;
} // namespace

// The cover starts transparent because layoutPanel() derives the real tint from the progress. The
// panel has no geometry until animate() runs, so construction must be followed by show() and
// animate(), as the static functions do.
Modal::Modal(QWidget *window, QWidget *content, Kind kind)
    : Cover(window, QColor(0, 0, 0, 0)), _kind(kind), _content(content), _panel(new Card(this))
{
    setObjectName(kind == Kind::Dialog ? QStringLiteral("dialogScrim")
                                       : QStringLiteral("sheetScrim"));
    _panel->setObjectName(kind == Kind::Dialog ? QStringLiteral("dialog")
                                               : QStringLiteral("bottomSheet"));
    auto *layout = new QVBoxLayout(_panel);
    if (kind == Kind::Dialog) {
        layout->setContentsMargins(kDialogPadding, kDialogPadding, kDialogPadding, kDialogPadding);
    } else {
        _panel->setRadius(kSheetRadius);
        // The panel reaches below the window edge by its radius, so only its top corners show.
        layout->setContentsMargins(kSheetPadding, kSheetPadding / 2, kSheetPadding,
                                   kSheetPadding + kSheetRadius);
        auto *handle = new QWidget(_panel);
        handle->setObjectName(QStringLiteral("sheetHandle"));
        handle->setFixedSize(kHandleWidth, kHandleHeight);
        handle->setAutoFillBackground(true);
        QPalette p = handle->palette();
        p.setColor(QPalette::Window, palette::kGrey);
        handle->setPalette(p);
        layout->addWidget(handle, 0, Qt::AlignHCenter);
        layout->addSpacing(kSheetPadding / 2);
    }
    layout->addWidget(content);
    // A LayoutRequest reaches the content when its layout has to be redone; watching for it lets
    // an open panel grow or shrink along.
    content->installEventFilter(this);

    connect(this, &Cover::tapped, this, [this]() {
        if (_dismissible)
            close(Rejected);
    });
    connect(this, &Cover::escapePressed, this, [this]() {
        if (_dismissible)
            close(Rejected);
    });
    connect(&_motion, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { layoutPanel(v.toReal()); });
    // The opening animation ends with this signal too, so only _closing tells when the modal may
    // go.
    connect(&_motion, &QVariantAnimation::finished, this, [this]() {
        if (_closing)
            deleteLater();
    });
}

Modal *Modal::showDialog(QWidget *anchor, QWidget *content)
{
    auto *modal = new Modal(anchor->window(), content, Kind::Dialog);
    modal->show();
    modal->animate(0, 1);
    return modal;
}

Modal *Modal::showBottomSheet(QWidget *anchor, QWidget *content)
{
    auto *modal = new Modal(anchor->window(), content, Kind::BottomSheet);
    modal->show();
    modal->animate(0, 1);
    return modal;
}

// _closing is set before the signal, so a repeated call, even from a slot of `closed`, does
// nothing and the result is reported once. The exit starts from the current progress: closed at
// 0.4 while still opening, the panel moves from 0.4 to 0 without a jump.
void Modal::close(int result)
{
    if (_closing)
        return;
    _closing = true;
    Q_EMIT closed(result);
    animate(_progress, 0);
}

Modal *Modal::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *modal = qobject_cast<Modal *>(w))
            return modal;
    }
    return nullptr;
}

void Modal::animate(qreal from, qreal to)
{
    _motion.stop();
    _motion.setDuration(motion::realMs(_kind == Kind::Dialog ? motion::kQuick : motion::kSheet));
    _motion.setEasingCurve(QEasingCurve::OutCubic);
    _motion.setStartValue(from);
    _motion.setEndValue(to);
    // Applies the first state before the animation's first step, so the panel has its geometry as
    // soon as this returns.
    layoutPanel(from);
    _motion.start();
}

void Modal::layoutPanel(qreal progress)
{
    _progress = progress;
    setColor(QColor(kScrim.red(), kScrim.green(), kScrim.blue(), int(kScrim.alpha() * progress)));
    const QSize area = size();
    if (_kind == Kind::Dialog) {
        // A window 800 wide gives the full 360 at x = 220; one 320 wide leaves 320 - 48 = 272 at x
        // = 24.
        const int width = qMin(kDialogMaxWidth, area.width() - 2 * kDialogMargin);
        // heightForWidth() is not positive for a panel whose height doesn't depend on its width;
        // the size hint then supplies it.
        const int height = qMin(_panel->heightForWidth(width) > 0 ? _panel->heightForWidth(width)
                                                                  : _panel->sizeHint().height(),
                                area.height() - 2 * kDialogMargin);
        _panel->setGeometry((area.width() - width) / 2, (area.height() - height) / 2, width,
                            height);
    } else {
        const int width = area.width();
        const int wanted = _panel->heightForWidth(width) > 0 ? _panel->heightForWidth(width)
                                                             : _panel->sizeHint().height();
        // The wanted height includes the part kept below the window edge, so that comes off before
        // the cap. With 424 wanted in a window 800 high, shown is min(400, 720) = 400: top is 600
        // at progress 0.5 and 400 at 1, where the last 24 of the panel's 424 lie below the edge.
        const int shown = qMin(wanted - kSheetRadius, int(area.height() * kSheetMaxHeight));
        const int top = area.height() - int(shown * progress);
        _panel->setGeometry(0, top, width, shown + kSheetRadius);
    }
}

bool Modal::eventFilter(QObject *watched, QEvent *event)
{
    // layoutPanel() reads this widget's own size, so the base class handles the resize first.
    // Returning false leaves the event to the window as well.
    if (watched == parent() && event->type() == QEvent::Resize) {
        Cover::eventFilter(watched, event);
        layoutPanel(_progress);
        return false;
    }
    if (watched == _content && event->type() == QEvent::LayoutRequest)
        layoutPanel(_progress);
    return Cover::eventFilter(watched, event);
}

} // namespace engine::ui
