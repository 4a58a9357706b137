#pragma once

#include "engine/ui/card.h"

class QLabel;

namespace engine::ui {
class IconLabel;
}

namespace kelvane {

// One frequently asked question: a rounded panel whose header is the question; a tap on the
// header shows the answer below it, another hides it again. It starts collapsed. The arrow is
// accent blue while the answer shows, grey otherwise.
class FaqItem : public engine::ui::Card
{
    Q_OBJECT
public:
    // `name` names the item; its header is `name` + "Header".
    FaqItem(const QString &question, const QString &answer, const QString &name,
            QWidget *parent = nullptr);

    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);

    engine::ui::Card *header() const { return _header; }
    QLabel *answerLabel() const { return _answer; }
    engine::ui::IconLabel *arrow() const { return _arrow; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    engine::ui::Card *_header;
    engine::ui::IconLabel *_arrow;
    QLabel *_answer;
    bool _expanded = false;
};

} // namespace kelvane
