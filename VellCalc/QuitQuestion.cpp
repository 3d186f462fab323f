#include "QuitQuestion.h"

#include "Dialogs/PromptDialog.h"
#include "Saving/DocumentSaver.h"
#include "Settings/UiText.h"

#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QWidget>
#include <memory>
#include <utility>

namespace vell {

QuitQuestion::QuitQuestion(DocumentSaver& saver, QObject* parent) : QObject(parent), saver_(saver) {}

QuitQuestion::~QuitQuestion() {
    if (over_) over_->removeEventFilter(this);
}

PromptDialog* QuitQuestion::dialog() const {
    return dialog_.data();
}

QuitQuestion::Recall QuitQuestion::platformRecall() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ? Recall::showAnew
                                                                                : Recall::activate;
}

void QuitQuestion::raise() {
    if (!dialog_) return;
    if (recall_ == Recall::showAnew && !dialog_->isActiveWindow()) {
        // Hidden, its window is gone from the desktop; shown, it is a new one, which takes the focus.
        dialog_->hide();
        dialog_->show();
    }
    dialog_->raise();
    dialog_->activateWindow();
}

bool QuitQuestion::eventFilter(QObject* watched, QEvent* event) {
    // A click on the window the question blocks activates that window, which then takes no key at all
    // (where the window manager lets it have the focus): the question comes back to the front instead.
    if (event->type() == QEvent::WindowActivate && watched == over_ && dialog_ && dialog_->isVisible())
        QMetaObject::invokeMethod(this, &QuitQuestion::raise, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

bool QuitQuestion::mayEnd(QWidget& window, std::function<void()> end) {
    if (dialog_) {
        raise();
        return false;
    }
    if (saver_.saveAndWait()) return true;
    ask(window, [this, window = QPointer<QWidget>(&window), end = std::move(end)](Answer answer) {
        if (answer == Answer::end || (answer == Answer::tryAgain && window && mayEnd(*window, end))) end();
    });
    return false;
}

bool QuitQuestion::mayEndNow(QWidget& window) {
    // A question asked without waiting gives way to this one.
    if (dialog_) dialog_->dismiss();
    const QPointer<QWidget> over(&window);
    while (!saver_.saveAndWait()) {
        if (!over) return true;
        Answer answer = Answer::stay;
        QEventLoop loop;
        ask(*over, [&answer, &loop](Answer given) {
            answer = given;
            loop.quit();
        });
        loop.exec();
        if (answer != Answer::tryAgain) return answer == Answer::end;
    }
    return true;
}

void QuitQuestion::ask(QWidget& window, std::function<void(Answer)> answered) {
    const QString cause =
        saver_.saveFailure().value_or(uiText("原因は分かりません", "the cause is not known"));
    auto* prompt = new PromptDialog(*window.window());
    prompt->setTitle(uiText("書類を保存できませんでした", "Your Document Could Not Be Saved"));
    prompt->setMessage(
        uiText("最新の変更を保存できませんでした（%1）。原因を取り除いてから「再試行」を選んでください。"
               "保存せずに終了すると、一時フォルダに写しを残すよう試み、次に起動したときに書類へ"
               "戻します。",
               "Vell could not save your latest changes: %1. Make room or remove the cause, then "
               "choose Try Again. If you quit without saving, Vell tries to keep a copy in a "
               "temporary folder and brings it back the next time it starts.")
            .arg(cause));
    prompt->addButton(uiText("保存せずに終了", "Quit Without Saving"), PromptDialog::Role::destructive);
    prompt->addButton(uiText("キャンセル", "Cancel"), PromptDialog::Role::cancel);
    prompt->addButton(uiText("再試行", "Try Again"), PromptDialog::Role::accept);
    const auto reply = std::make_shared<std::function<void(Answer)>>(std::move(answered));
    connect(prompt, &PromptDialog::answered, this, [this, reply](PromptDialog::Role role) {
        // Answered, it is no longer the open question, whatever comes of the answer.
        dialog_.clear();
        (*reply)(role == PromptDialog::Role::accept        ? Answer::tryAgain
                 : role == PromptDialog::Role::destructive ? Answer::end
                                                           : Answer::stay);
    });
    // The saver's retry got through while the question was up (the user made room): the question no
    // longer stands, and what the user asked for goes on as after Try Again.
    connect(&saver_, &DocumentSaver::saved, prompt, [this, prompt, reply] {
        if (dialog_ != prompt || !saver_.isOnDisk()) return;
        dialog_.clear();
        prompt->dismiss();
        (*reply)(Answer::tryAgain);
    });
    if (over_ != window.window()) {
        if (over_) over_->removeEventFilter(this);
        over_ = window.window();
        over_->installEventFilter(this);
    }
    dialog_ = prompt;
    prompt->open();
}

} // namespace vell
