#include "Saving/HeldBytes.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace vell {

namespace {

constexpr std::size_t largeBytes = 1 << 20;

struct LetGoElsewhere {
    void operator()(const std::string* bytes) const {
        const QCoreApplication* application = QCoreApplication::instance();
        if (bytes->size() >= largeBytes && application && QThread::currentThread() == application->thread()) {
            QThreadPool::globalInstance()->start([bytes] { delete bytes; });
            return;
        }
        delete bytes;
    }
};

} // namespace

std::shared_ptr<const std::string> heldBytes(std::string bytes) {
    return std::shared_ptr<const std::string>(new std::string(std::move(bytes)), LetGoElsewhere{});
}

} // namespace vell
