/*
 * Shows the title as the only item of the page's layout, with the text centred inside the label's
 * own area.
 */
#include "core/screens/pending_tab_page.h"

#include "engine/ui/text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelvane {

PendingTabPage::PendingTabPage(const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *label = engine::ui::makeLabel(title, engine::ui::text::kTitle);
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
}

} // namespace kelvane
