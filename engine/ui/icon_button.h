#pragma once

#include <QColor>
#include <QToolButton>

namespace engine::ui {

// A round, flat button that shows one Material icon (back arrows, copy, send, close). It has no
// text: give it an objectName for tests and, with setLabel, a name for people (the tool tip) and
// for screen readers (the accessible name), in the language of its screen.
class IconButton : public QToolButton
{
    Q_OBJECT
public:
    static constexpr int kDefaultSize = 40;
    static constexpr int kDefaultGlyph = 24;

    explicit IconButton(const QString &iconName, const QColor &colour = {},
                        QWidget *parent = nullptr, int glyph = kDefaultGlyph);
    void setIconName(const QString &iconName, const QColor &colour = {});
    QString iconName() const { return _iconName; }
    // What the button does, in words ("Voltar", "Limpar Conversa"): its accessible name and tool
    // tip.
    void setLabel(const QString &label);
    QString label() const { return accessibleName(); }

private:
    QString _iconName;
    int _glyph;
};

} // namespace engine::ui
