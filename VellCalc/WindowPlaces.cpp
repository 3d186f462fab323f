#include "WindowPlaces.h"

#include "Settings/UserDefaults.h"
#include "Window/VellWindow.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace vell {

namespace {

constexpr auto maximizedWord = "maximized";
constexpr int farthest = 1'000'000;

qint64 overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// The screen a window with its frame overlaps most; none when it overlaps none.
std::optional<QRect> screenOf(const QRect& geometry, const std::vector<QRect>& screens, QMargins frame) {
    const QRect withFrame = geometry.marginsAdded(frame);
    std::optional<QRect> best;
    qint64 bestOverlap = 0;
    for (const QRect& screen : screens) {
        const qint64 area = overlap(withFrame, screen);
        if (area > bestOverlap) {
            best = screen;
            bestOverlap = area;
        }
    }
    return best;
}

} // namespace

WindowPlaces::WindowPlaces(std::shared_ptr<QSettings> settings) : settings_(std::move(settings)) {
    remembered_ = remembered();
}

std::vector<WindowPlaces::Place> WindowPlaces::remembered() const {
    const auto stored = UserDefaults::string(*settings_, QString::fromLatin1(key));
    return stored ? parse(*stored) : std::vector<Place>{};
}

void WindowPlaces::remember(const std::vector<Place>& places) {
    if (places.empty()) return;
    UserDefaults::write(*settings_, QString::fromLatin1(key), text(places));
}

std::optional<WindowPlaces::Place> WindowPlaces::next(std::optional<QRect> from,
                                                      const std::vector<QRect>& screens, QMargins frame,
                                                      const std::vector<QRect>& open) {
    if (givenOut_ < remembered_.size()) {
        Place place = remembered_[givenOut_++];
        place.geometry = keptOnScreens(place.geometry, screens, frame);
        return place;
    }
    if (from) return Place{cascaded(*from, screens, frame, open), false};
    if (screens.empty()) return std::nullopt;
    const QRect& screen = screens.front();
    return Place{centredOn(sizeOn(VellWindow::defaultSize, screen, frame), screen, frame), false};
}

QSize WindowPlaces::minimumOn(const QRect& screen, QMargins frame) {
    const QSize wanted = VellWindow::minimumSize;
    const QSize compact = VellWindow::compactSize;
    const QSize room = screen.marginsRemoved(frame).size();
    const int sideBySide = screen.width() / 2 - frame.left() - frame.right();
    return {std::max(0, std::min({wanted.width(), std::max(compact.width(), sideBySide), room.width()})),
            std::max(0, std::min(wanted.height(), room.height()))};
}

QSize WindowPlaces::sizeOn(QSize wanted, const QRect& screen, QMargins frame) {
    const QSize room = screen.marginsRemoved(frame).size();
    const QSize minimum = minimumOn(screen, frame);
    return {std::max(minimum.width(), std::min(wanted.width(), room.width())),
            std::max(minimum.height(), std::min(wanted.height(), room.height()))};
}

QRect WindowPlaces::keptOnScreens(QRect geometry, const std::vector<QRect>& screens, QMargins frame) {
    if (screens.empty()) return geometry;
    const std::optional<QRect> found = screenOf(geometry, screens, frame);
    const QRect screen = found.value_or(screens.front());
    const QRect room = screen.marginsRemoved(frame);
    geometry.setSize(sizeOn(geometry.size(), screen, frame));
    if (!found) geometry.moveCenter(room.center());
    const int right = std::max(room.left(), room.left() + room.width() - geometry.width());
    const int bottom = std::max(room.top(), room.top() + room.height() - geometry.height());
    geometry.moveTopLeft(QPoint(std::clamp(geometry.left(), room.left(), right),
                                std::clamp(geometry.top(), room.top(), bottom)));
    return geometry;
}

QRect WindowPlaces::centredOn(QSize size, const QRect& screen, QMargins frame) {
    const QSize framed = size.grownBy(frame);
    const QRect geometry(QPoint(screen.left() + (screen.width() - framed.width()) / 2 + frame.left(),
                                screen.top() + (screen.height() - framed.height()) / 2 + frame.top()),
                         size);
    return keptOnScreens(geometry, {screen}, frame);
}

namespace {

// The places along one edge of the screen, best first, of a window that starts at `start` and is `size`
// long, beside a window there: a step forward, a step back, one or more steps forward and shorter by
// as much as runs past the screen, or, last, where it was. The room runs from `low` to just before
// `high`.
std::vector<std::pair<int, int>> stepsAlong(int start, int size, int low, int high, int least) {
    constexpr int step = WindowPlaces::cascadeStep;
    constexpr int farthestSteps = 8;
    std::vector<std::pair<int, int>> steps;
    if (start + step + size <= high) steps.emplace_back(start + step, size);
    if (start - step >= low && start - step + size <= high) steps.emplace_back(start - step, size);
    for (int count = 1; count <= farthestSteps; ++count) {
        const int from = start + count * step;
        const int shorter = std::min(size, high - from);
        if (shorter < least) break;
        if (shorter < size) steps.emplace_back(from, shorter);
    }
    steps.emplace_back(start, size);
    return steps;
}

} // namespace

QRect WindowPlaces::cascaded(QRect geometry, const std::vector<QRect>& screens, QMargins frame,
                             const std::vector<QRect>& taken) {
    const std::optional<QRect> found = screenOf(geometry, screens, frame);
    if (!found && screens.empty()) return geometry.translated(cascadeStep, cascadeStep);
    const QRect screen = found.value_or(screens.front());
    const QRect room = screen.marginsRemoved(frame);
    const QSize least = minimumOn(screen, frame);
    const auto across =
        stepsAlong(geometry.left(), geometry.width(), room.left(), room.left() + room.width(), least.width());
    const auto down =
        stepsAlong(geometry.top(), geometry.height(), room.top(), room.top() + room.height(), least.height());
    // Within half a step of another window is on it: its title bar would hide the other's.
    const auto onAnother = [&](QPoint at) {
        const auto near = [at](const QRect& other) {
            const QPoint apart = other.topLeft() - at;
            return std::abs(apart.x()) < cascadeStep / 2 && std::abs(apart.y()) < cascadeStep / 2;
        };
        return near(geometry) || std::any_of(taken.begin(), taken.end(), near);
    };
    // The best steps along both edges first; a place another window has is passed over while a
    // free one is left.
    std::optional<QRect> chosen;
    for (std::size_t rank = 0; rank + 2 <= across.size() + down.size() && !chosen; ++rank) {
        for (std::size_t x = 0; x <= rank && !chosen; ++x) {
            const std::size_t y = rank - x;
            if (x >= across.size() || y >= down.size()) continue;
            const QRect place(across[x].first, down[y].first, across[x].second, down[y].second);
            if (!onAnother(place.topLeft())) chosen = place;
        }
    }
    return keptOnScreens(chosen.value_or(QRect(across.front().first, down.front().first,
                                               across.front().second, down.front().second)),
                         screens, frame);
}

QMargins WindowPlaces::inward(QMargins frame, qreal scale) {
    if (std::abs(scale - std::round(scale)) < 1e-6) return frame;
    return frame + QMargins(1, 1, 1, 1);
}

QRect WindowPlaces::bottomKeptOn(QRect geometry, const QRect& screen, QMargins frame) {
    const QRect room = screen.marginsRemoved(frame);
    if (geometry.bottom() <= room.bottom()) return geometry;
    int height = geometry.height();
    if (height > room.height()) height = std::max(room.height(), minimumOn(screen, frame).height());
    height = std::min(height, geometry.height());
    geometry.setHeight(height);
    geometry.moveTop(std::max(room.top(), room.bottom() + 1 - height));
    return geometry;
}

QString WindowPlaces::text(const std::vector<Place>& places) {
    QStringList out;
    for (const Place& place : places) {
        const QRect& g = place.geometry;
        QString one = QStringLiteral("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
        if (place.maximized) one += QLatin1Char(',') + QLatin1String(maximizedWord);
        out << one;
    }
    return out.join(QLatin1Char(';'));
}

std::vector<WindowPlaces::Place> WindowPlaces::parse(const QString& text) {
    std::vector<Place> places;
    for (const QString& one : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = one.trimmed().split(QLatin1Char(','));
        if (parts.size() != 4 && parts.size() != 5) continue;
        int numbers[4] = {};
        bool readable = true;
        for (int i = 0; i < 4 && readable; ++i) {
            numbers[i] = parts[i].trimmed().toInt(&readable);
            // Far beyond any desktop, and the sums of such numbers would not fit.
            if (std::abs(numbers[i]) > farthest) readable = false;
        }
        if (!readable || numbers[2] <= 0 || numbers[3] <= 0) continue;
        if (parts.size() == 5 && parts[4].trimmed() != QLatin1String(maximizedWord)) continue;
        places.push_back(Place{QRect(numbers[0], numbers[1], numbers[2], numbers[3]), parts.size() == 5});
    }
    return places;
}

} // namespace vell
