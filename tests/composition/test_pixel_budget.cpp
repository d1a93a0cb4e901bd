// The bound on pixels decoded at once: threads that take pictures' pixels side by side never hold more than the
// budget together, a picture larger than the budget still goes (alone), and the batch converter holds its
// pictures within it.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <atomic>
#include <thread>
#include <vector>

#include "../support/NonRegularFiles.h"
#include "TestSupport.h"
#include "composition/CPicFileHangle.h"
#include "composition/JpsFormat.h"
#include "common/PixelBudget.h"

namespace {

TEST(PixelBudget, ThreadsNeverHoldMoreThanTheBudgetAndALargerPictureGoesAlone)
{
    // Sizes as pictures come: mostly small, some near the budget, one over it.
    const std::vector<qint64> sizes = {300, 900, 200, 1000, 700, 2500, 100, 400, 1000, 50, 600, 999, 1, 800, 300, 450};
    auto budget = std::make_shared<coffrel::PixelBudget>(1000);
    auto inFlight = std::make_shared<std::atomic<qint64>>(0);
    auto most = std::make_shared<std::atomic<qint64>>(0);
    auto overBudgetSaw = std::make_shared<std::atomic<qint64>>(-1);
    auto next = std::make_shared<std::atomic<size_t>>(0);
    coffrel::test::finishesWithin(
        std::chrono::seconds(20),
        [=] {
            std::vector<std::thread> threads;
            for (int t = 0; t < 6; ++t)
                threads.emplace_back([=] {
                    for (size_t i; (i = next->fetch_add(1)) < sizes.size();) {
                        coffrel::PixelBudget::Hold hold(*budget, sizes[i]);
                        const qint64 now = inFlight->fetch_add(sizes[i]) + sizes[i];
                        for (qint64 m = most->load(); now > m && !most->compare_exchange_weak(m, now);) {
                        }
                        if (sizes[i] > budget->budget())
                            overBudgetSaw->store(now);
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        inFlight->fetch_sub(sizes[i]);
                    }
                });
            for (std::thread& t : threads)
                t.join();
        },
        "threads taking a pixel budget");
    EXPECT_LE(most->load(), 2500);
    EXPECT_EQ(overBudgetSaw->load(), 2500);  // nothing else held beside it
    EXPECT_GT(most->load(), 1000 / 2);       // pictures did go side by side
    EXPECT_EQ(budget->held(), 0);
    EXPECT_EQ(budget->peak(), most->load());
}

TEST(PixelBudget, TheConverterDecodesItsPicturesWithinTheBudget)
{
    const QString dir = coffrel::test::freshDir(QStringLiteral("budget"));
    QImage small(100, 100, QImage::Format_ARGB32);
    small.fill(0xFF336699);
    QImage large(150, 150, QImage::Format_ARGB32);
    large.fill(0xFF996633);
    for (int i = 0; i < 9; ++i) {
        QFile f(dir + QStringLiteral("p%1.jps").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(coffrel::jps::encode(i == 4 ? large : small));
    }
    EXPECT_EQ(CPicFileHangle::picturePixels(dir + QStringLiteral("p4.jps"), -1), 150 * 150);
    CPicFileHangle conv;
    // Room for two of the small pictures at once; the large one passes the budget alone.
    conv.setPixelBudget(2 * 100 * 100);
    EXPECT_EQ(conv.resetJPS2PNG(dir, QStringLiteral("png")), 9);
    EXPECT_GE(conv.peakPixels(), 100 * 100);
    EXPECT_LE(conv.peakPixels(), 150 * 150);
    EXPECT_EQ(QImage(dir + QStringLiteral("p4.png")).size(), QSize(150, 150));
    // The budget of a batch: one picture of the largest size the program decodes.
    EXPECT_EQ(CPicFileHangle::kPixelBudget, qint64(1) << 28);
    EXPECT_GE(CPicFileHangle::kPixelBudget, coffrel::jps::maxPixels);
    EXPECT_LT(CPicFileHangle::kPixelBudget, 2 * coffrel::jps::maxPixels);
}

}  // namespace
