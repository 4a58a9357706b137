#pragma once

#include <QWidget>

namespace engine::ui {
class IconButton;
}

namespace kelvane {

class ModelChip;

// The chat's top bar: the model chip as its title and the clear action at the right.
class ChatTopBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    explicit ChatTopBar(QWidget *parent = nullptr);

    ModelChip *modelChip() const { return _chip; }
    engine::ui::IconButton *clearButton() const { return _clear; }

private:
    ModelChip *_chip;
    engine::ui::IconButton *_clear;
};

// The green strip under the top bar that tells the conversation is never kept.
QWidget *makePrivacyBanner();

} // namespace kelvane
