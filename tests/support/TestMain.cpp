/*
 * Creates the test home before running the tests, removes it afterwards and returns their result
 * as exit code.
 */
#include <gtest/gtest.h>

namespace velmora::testing {
void setUpTestHome();
void tearDownTestHome();
}  // namespace velmora::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  velmora::testing::setUpTestHome();
  const int result = RUN_ALL_TESTS();
  velmora::testing::tearDownTestHome();
  return result;
}
