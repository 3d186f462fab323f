#include "Window/PaneFocus.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

namespace vell {

PaneFocus::PaneFocus(QWidget& window, std::vector<QWidget*> panes, QWidget* home)
    : QObject(&window), window_(window), home_(home) {
    for (QWidget* pane : panes)
        panes_.emplace_back(pane);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusChanged(now); });
}

QWidget* PaneFocus::paneOf(const QWidget* widget) const {
    for (const QPointer<QWidget>& pane : panes_)
        if (pane && widget && (pane == widget || pane->isAncestorOf(widget))) return pane;
    return nullptr;
}

std::vector<QWidget*> PaneFocus::controlsOf(const QWidget& pane) const {
    std::vector<QWidget*> controls;
    // The focus chain is a ring through every widget of the window.
    QWidget* each = &window_;
    do {
        if ((each->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !each->focusProxy() &&
            each->isVisible() && each->isEnabled() && (each == &pane || pane.isAncestorOf(each)))
            controls.push_back(each);
        each = each->nextInFocusChain();
    } while (each && each != &window_);
    return controls;
}

QWidget* PaneFocus::entryOf(QWidget& pane) const {
    const std::vector<QWidget*> controls = controlsOf(pane);
    if (controls.empty()) return nullptr;
    const auto last = last_.find(&pane);
    if (last != last_.end() && last->second &&
        std::find(controls.begin(), controls.end(), last->second.data()) != controls.end())
        return last->second;
    return controls.front();
}

void PaneFocus::nextPane(bool forward) {
    const int count = static_cast<int>(panes_.size());
    if (count == 0) return;
    const QWidget* current = paneOf(QApplication::focusWidget());
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (panes_[static_cast<std::size_t>(i)] == current) at = i;
    if (at < 0) at = forward ? count - 1 : 0;
    for (int step = 1; step <= count; ++step) {
        const int next = ((at + (forward ? step : -step)) % count + count) % count;
        QWidget* pane = panes_[static_cast<std::size_t>(next)];
        if (!pane || pane == current) continue;
        if (QWidget* entry = entryOf(*pane)) {
            entry->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

bool PaneFocus::moveWithin(bool forward) {
    QWidget* focus = QApplication::focusWidget();
    const QWidget* pane = paneOf(focus);
    if (!pane) return false;
    const std::vector<QWidget*> controls = controlsOf(*pane);
    if (controls.empty()) {
        QWidget* home = home_ ? entryOf(*home_) : nullptr;
        if (home) home->setFocus(Qt::OtherFocusReason);
        return home != nullptr;
    }
    const auto found = std::find_if(controls.begin(), controls.end(), [focus](QWidget* control) {
        return control == focus || control->isAncestorOf(focus);
    });
    const auto count = static_cast<std::ptrdiff_t>(controls.size());
    const std::ptrdiff_t at = found == controls.end() ? (forward ? count - 1 : 0) : found - controls.begin();
    QWidget* next = controls[static_cast<std::size_t>(((at + (forward ? 1 : -1)) % count + count) % count)];
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void PaneFocus::focusChanged(QWidget* now) {
    if (!now || now->window() != &window_) return;
    if (QWidget* pane = paneOf(now)) last_[pane] = now;
}

} // namespace vell
