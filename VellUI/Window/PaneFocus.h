#pragma once

// The keyboard's road through one main window. The window is read in panes, in the order given (the
// toolbar, the notices, the sidebar, the tab bar, the editor, the keypad, the status bar): F6 and
// Shift+F6 go to the next and the previous pane that shows a control, to the control that last had the
// focus there; Tab and Shift+Tab go round the controls of the pane the focus is in. A pane's controls
// are the widgets in it that Tab may reach, shown and enabled, in the order of the window's focus
// chain. The editor is a pane of one control that keeps Tab for its text.

#include <QObject>
#include <QPointer>
#include <map>
#include <vector>

class QWidget;

namespace vell {

class PaneFocus : public QObject {
    Q_OBJECT

public:
    // Watches the focus in `window`, which it lives as long as; the panes are widgets in it. The focus
    // of a pane that goes away (the keypad hidden by its own button) goes to the `home` pane.
    PaneFocus(QWidget& window, std::vector<QWidget*> panes, QWidget* home);

    const std::vector<QPointer<QWidget>>& panes() const { return panes_; }
    // The pane that holds `widget`, none outside every pane.
    QWidget* paneOf(const QWidget* widget) const;
    std::vector<QWidget*> controlsOf(const QWidget& pane) const;

    // To the next (or previous) pane with a control, round the ends; from outside every pane, to the
    // first (or last) one.
    void nextPane(bool forward);
    // Moves the focus round the controls of its pane, or home when the pane has none left; false when it
    // is in no pane.
    bool moveWithin(bool forward);

private:
    void focusChanged(QWidget* now);
    QWidget* entryOf(QWidget& pane) const;

    QWidget& window_;
    std::vector<QPointer<QWidget>> panes_;
    QPointer<QWidget> home_;
    // The control of each pane that last had the focus.
    std::map<const QWidget*, QPointer<QWidget>> last_;
};

} // namespace vell
