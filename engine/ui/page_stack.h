#pragma once

#include <QList>
#include <QWidget>

class QAction;
class QStackedLayout;

namespace engine::ui {

// The app's top-level stack: the shell at the bottom, full pages pushed above it (bar included).
// A pushed page belongs to the stack and is deleted when popped; the shell is never popped.
class PageStack : public QWidget
{
    Q_OBJECT
public:
    explicit PageStack(QWidget *parent = nullptr);
    ~PageStack() override;

    // The bottom page (the navigation shell). Owned by the stack.
    void setRoot(QWidget *root);
    QWidget *root() const { return _root; }

    // Shows `page` above everything; the stack takes it over.
    void push(QWidget *page);
    // Leaves the top page and deletes it (later, so a page may pop itself from its own button).
    // False when only the root is left.
    bool pop();
    void popToRoot();

    int depth() const { return int(_pages.size()); } // pushed pages, the root not counted
    QWidget *currentPage() const;
    // Whether `page` is still one of the pushed pages (a popped page is not, even before it
    // is deleted).
    bool contains(const QWidget *page) const;
    // The back navigation (Alt+Left, the Back key); pops the top page.
    QAction *backAction() const { return _back; }

    // The stack that holds `widget`, or nullptr.
    static PageStack *of(const QWidget *widget);

Q_SIGNALS:
    void pushed(QWidget *page);
    void popped();
    void currentChanged(QWidget *page);

private:
    QStackedLayout *_layout;
    QWidget *_root = nullptr;
    QList<QWidget *> _pages;
    QAction *_back;
};

} // namespace engine::ui
