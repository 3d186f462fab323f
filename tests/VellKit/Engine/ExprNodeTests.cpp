#include "Engine/Expr.h"

#include <gtest/gtest.h>

namespace vell {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitized = true;
#else
constexpr bool addressSanitized = false;
#endif
#else
constexpr bool addressSanitized = false;
#endif

// Nodes are kept for reuse in a release build; under AddressSanitizer a node read after its last
// holder let go must still be reported, as any other use after free is.
TEST(ExprNodeDeathTest, ANodeReadAfterItsTreeIsDroppedIsReportedUnderAddressSanitizer) {
    if (!addressSanitized) GTEST_SKIP() << "only an address-sanitized build sees a use after free";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ExprPtr tree = Expr::binary("+", Expr::number(1), Expr::number(2));
            const Expr* leaf = tree->as<Expr::Binary>()->left.get();
            tree.reset();
            volatile std::size_t depth = leaf->depth();
            static_cast<void>(depth);
        },
        "heap-use-after-free");
}

} // namespace
} // namespace vell
