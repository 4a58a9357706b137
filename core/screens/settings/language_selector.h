#pragma once

#include "core/screens/settings/language_entries.h"
#include "engine/ui/card.h"

#include <QList>
#include <QWidget>

class QScrollArea;

namespace kelvane {

// One row of the language selector: the flag in a small dark square, the name, and a blue check
// mark on the current language (its row tinted blue with a 2-pixel blue border, its name blue
// and bold) or a grey chevron on the others.
class LanguageOption : public engine::ui::Card
{
    Q_OBJECT
public:
    LanguageOption(const LanguageEntry &entry, bool current, QWidget *parent = nullptr);

    const LanguageEntry &entry() const { return _entry; }
    bool isCurrent() const { return _current; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LanguageEntry _entry;
    bool _current;
};

// The content of the language dialog: the title with a close button and the eight languages
// in a list that scrolls beyond 400 pixels. What a choice does is up to whoever shows it.
class LanguageSelector : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxListHeight = 400;

    LanguageSelector(const QString &title, const QString &currentCode, QWidget *parent = nullptr);

    const QList<LanguageOption *> &options() const { return _options; }
    QScrollArea *list() const { return _list; }

Q_SIGNALS:
    void chosen(const QString &code);
    void closeRequested();

private:
    QList<LanguageOption *> _options;
    QScrollArea *_list;
};

} // namespace kelvane
