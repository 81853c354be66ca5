/*
 * Drags rows in a list of five stored files and checks the numbers that insertManualIndices gives
 * them, then checks which rows filterOutInappropriateIndexes lets through. The fixture inserts and
 * saves the files before a test starts. Results are read from the same objects, and in one test
 * through a new fetch after the context is reset.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actions/sequences/ManualOrder.h"
#include "engine/ScriptedController.h"
#include "engine/store/FetchResults.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Predicate.h"
#include "engine/store/Records.h"
#include "engine/store/Schema.h"

namespace velmora {
namespace {

class ManualOrderTest : public testing::EngineTest {
 protected:
  // Five records in the arranged order a..e, numbered 10, 20, ... so renumbering shows.
  ManualOrderTest() {
    store::ObjectContext& context = *controller.managedObjectContext();
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) {
      auto file = context.insert<store::FileMO>(store::Entity::File);
      file->setName(names[i]);
      file->setFullPath(std::string("/f/") + names[i]);
      file->setManualOrder(static_cast<std::uint64_t>(10 * (i + 1)));
      file->setRoot(i % 2 == 0);
      arranged.push_back(file);
    }
    // ASSERT_TRUE returns from its function and cannot be used in a constructor, so a failed save
    // is reported without stopping the test.
    EXPECT_TRUE(context.save());
  }

  std::vector<std::uint64_t> orders() {
    std::vector<std::uint64_t> values;
    for (const auto& file : arranged) values.push_back(file->manualOrder());
    return values;
  }

  testing::ScriptedController controller;
  // This vector is not reordered: index i stays the former position while manualOrder holds the
  // new one. It is destroyed before the controller whose context made the records.
  ArrangedFiles arranged;
};

TEST_F(ManualOrderTest, DraggedItemsStandBeforeTheDropRowInTheirOrder) {
  struct Case {
    std::set<std::size_t> dragged;
    std::size_t row;
    std::vector<std::uint64_t> expected;  // new manualOrder of former positions 0..4
  };
  // The row is a gap in the list as it was before anything is taken out. For {0, 2} and row 5, b,
  // d and e take 0, 1 and 2, then a and c take 3 and 4, which reads 3, 0, 4, 1, 2 by former
  // position.
  const Case cases[] = {
      {{0, 1}, 4, {2, 3, 0, 1, 4}}, {{3, 4}, 0, {2, 3, 4, 0, 1}},  // to the top
      {{0, 2}, 5, {3, 0, 4, 1, 2}},                                // to the row after the last item
      {{1}, 1, {0, 1, 2, 3, 4}},                                   // dropped where it was
      {{4, 9}, 0, {1, 2, 3, 4, 0}},  // positions outside the list are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    int refreshed = 0;
    // Switched on again for each case, because the call is expected to switch it off.
    controller.globalSettings()->setAutomaticSorting(true);
    insertManualIndices(arranged, c.dragged, c.row, [&] { ++refreshed; });
    EXPECT_EQ(c.expected, orders());
    EXPECT_EQ(1, refreshed);
    EXPECT_FALSE(controller.globalSettings()->automaticSorting());
    EXPECT_FALSE(controller.managedObjectContext()->hasChanges());  // saved
    // Back to the arranged order for the next case.
    for (std::size_t i = 0; i < arranged.size(); ++i) arranged[i]->setManualOrder(i);
  }
}

TEST_F(ManualOrderTest, RenumberedValuesReachTheStore) {
  insertManualIndices(arranged, {0, 1}, 4, nullptr);
  controller.managedObjectContext()->reset();
  store::FetchRequest request(store::Entity::File);
  request.sortDescriptors.push_back({"manualOrder", true, false});
  store::FetchResults results = controller.managedObjectContext()->executeFetchRequest(request);
  std::string order;
  for (std::size_t i = 0; i < results.size(); ++i) order += results.at<store::FileMO>(i)->name();
  EXPECT_EQ("cdabe", order);
}

TEST_F(ManualOrderTest, OnlyRootItemsCanBeRemovedOnTheirOwn) {
  // The fixture marks even positions as root, so 1 and 3 drop out, and 7 lies past the end of the
  // list.
  EXPECT_EQ((std::set<std::size_t>{0, 2, 4}),
            filterOutInappropriateIndexes(arranged, {0, 1, 2, 3, 4, 7}));
  EXPECT_EQ((std::set<std::size_t>{}), filterOutInappropriateIndexes(arranged, {1, 3}));
  EXPECT_EQ((std::set<std::size_t>{}), filterOutInappropriateIndexes(arranged, {}));
}

}  // namespace
}  // namespace velmora
