#include "SheetEditor/RepaintPlan.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cstddef>

namespace vell {

void RepaintPlan::textChanged(int first, int last, bool styling) {
    changedBlocks_ = changedBlocks_ ? std::pair(std::min(changedBlocks_->first, first),
                                                std::max(changedBlocks_->second, last))
                                    : std::pair(first, last);
    if (styling) return;
    if (!restyleAll_) restyleSpans_.emplace_back(first, last);
    ++editsSinceResults_;
    editSinceResults_ = std::pair(first, last);
}

RepaintPlan::Restyle RepaintPlan::takeRestyle(int blockCount) {
    Restyle restyle;
    restyle.everyBlock = std::exchange(restyleAll_, false);
    const std::vector<std::pair<int, int>> spans = std::exchange(restyleSpans_, {});
    if (restyle.everyBlock) {
        restyle.blocks.resize(static_cast<std::size_t>(blockCount));
        for (int block = 0; block < blockCount; ++block)
            restyle.blocks[static_cast<std::size_t>(block)] = block;
        return restyle;
    }
    for (const auto& [first, last] : spans)
        for (int block = first; block <= std::min(last, blockCount - 1); ++block)
            restyle.blocks.push_back(block);
    std::sort(restyle.blocks.begin(), restyle.blocks.end());
    restyle.blocks.erase(std::unique(restyle.blocks.begin(), restyle.blocks.end()), restyle.blocks.end());
    return restyle;
}

RepaintPlan::NewResults RepaintPlan::takeResults(const SheetResults& before, const SheetResults& after,
                                                 std::int64_t firstInSight, std::int64_t lastInSight) {
    const auto plotKind = [](const LineOutcome& outcome) {
        const PlotSpec* plot = outcome.as<PlotSpec>();
        return plot ? static_cast<int>(plot->kind) : -1;
    };
    const std::size_t common = std::min(before.size(), after.size());
    const int edits = std::exchange(editsSinceResults_, 0);
    const std::optional<std::pair<int, int>> edit = std::exchange(editSinceResults_, std::nullopt);
    const auto shift = static_cast<std::ptrdiff_t>(after.size()) - static_cast<std::ptrdiff_t>(before.size());
    const bool aligned = edits == 1 && edit && edit->first >= 0 && edit->second >= edit->first;
    // Whether the line looks as the line it was, or as the one at its place when the text changed more.
    const auto kept = [&](std::size_t line) {
        const auto at = static_cast<std::ptrdiff_t>(line);
        std::ptrdiff_t was = at;
        if (aligned && at > edit->second)
            was = at - shift;
        else if (aligned && at >= edit->first)
            was = -1;
        if (was < 0 || was >= static_cast<std::ptrdiff_t>(before.size())) return false;
        const LineOutcome& is = after[line].outcome;
        const LineOutcome& had = before[static_cast<std::size_t>(was)].outcome;
        return had.kind() == is.kind() &&
               (is.kind() != LineOutcome::Case::plot || plotKind(had) == plotKind(is));
    };
    int spanStart = -1;
    int spanEnd = -1;
    const auto restyle = [&](std::size_t line) {
        const int at = static_cast<int>(line);
        if (spanStart >= 0 && at == spanEnd + 1) {
            spanEnd = at;
            return;
        }
        if (spanStart >= 0) restyleSpans_.emplace_back(spanStart, spanEnd);
        spanStart = spanEnd = at;
    };
    const ResultChanges* changes = after.changesSince(before);
    // Told what changed, and lined up with the text's change: a line neither changed nor edited looks as
    // the line it was.
    if (changes && (aligned || changes->inserted == changes->removed)) {
        std::vector<std::size_t> lines = changes->changed;
        for (std::size_t line = changes->from; line < changes->from + changes->inserted; ++line)
            lines.push_back(line);
        if (aligned)
            for (int line = edit->first;
                 line <= edit->second && static_cast<std::size_t>(line) < after.size(); ++line)
                lines.push_back(static_cast<std::size_t>(line));
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        for (const std::size_t line : lines)
            if (!kept(line)) restyle(line);
    } else {
        for (std::size_t line = 0; line < after.size(); ++line)
            if (!kept(line)) restyle(line);
    }
    if (spanStart >= 0) restyleSpans_.emplace_back(spanStart, spanEnd);

    NewResults repaint;
    const auto inSight = static_cast<std::size_t>(std::max<std::int64_t>(firstInSight, 0));
    for (std::size_t line = inSight; line < common && static_cast<std::int64_t>(line) <= lastInSight; ++line)
        if (before.entry(line) != after.entry(line) && !(before[line] == after[line]))
            repaint.answers.push_back(static_cast<std::int64_t>(line));
    if (after.size() != before.size()) repaint.rowsFrom = static_cast<std::int64_t>(common);
    return repaint;
}

RepaintPlan::LaidOut RepaintPlan::laidOut(const QRectF& rect, const QTextDocument& document,
                                          bool linesMoved) {
    const std::optional<std::pair<int, int>> changed = std::exchange(changedBlocks_, std::nullopt);
    if (!rect.isValid()) return {};
    const QTextBlock first = changed ? document.findBlockByNumber(changed->first) : QTextBlock();
    const QTextBlock last = changed ? document.findBlockByNumber(changed->second) : QTextBlock();
    // Lines moved, or the last one changed (its plot room is the end of the document): numbers, answers
    // and plots go with them.
    if (linesMoved || !first.isValid() || !last.isValid() || !last.next().isValid())
        return {LaidOut::Kind::rows, rect.top(), rect.bottom()};
    const QAbstractTextDocumentLayout* layout = document.documentLayout();
    return {LaidOut::Kind::text, layout->blockBoundingRect(first).top(),
            layout->blockBoundingRect(last.next()).top()};
}

bool RepaintPlan::layOutFor(int viewWidth, double columnWidth) {
    const std::pair<int, double> laidOutFor{viewWidth, columnWidth};
    if (laidOutFor == laidOutFor_) return false;
    laidOutFor_ = laidOutFor;
    return true;
}

QObject* RepaintPlan::takeRepaintsFromTextControl(QTextEdit& edit, QAbstractTextDocumentLayout& layout) {
    for (QObject* child : edit.children()) {
        if (!child->inherits(textControlClass)) continue;
        QObject::disconnect(&layout, &QAbstractTextDocumentLayout::update, child, nullptr);
        return child;
    }
    return nullptr;
}

} // namespace vell
