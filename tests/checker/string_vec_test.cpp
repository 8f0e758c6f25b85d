// The checker's string vectors: membership stays exact whether a test scans
// the strings or goes through the index built once there are many.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/run.h"
#include "common/memory.h"

namespace {

TEST(StringVecTest, MembershipBeforeAndAfterTheIndex) {
  for (int n : {3, 16, 17, 1000}) {
    SCOPED_TRACE(n);
    StringVec vec = {};
    for (int i = 0; i < n; i++) {
      EXPECT_FALSE(string_vec_contains(&vec, ("/p/" + std::to_string(i)).c_str()));
      string_vec_push(&vec, xstrdup(("/p/" + std::to_string(i)).c_str()));
      EXPECT_TRUE(string_vec_contains(&vec, ("/p/" + std::to_string(i)).c_str()));
    }
    // Equal strings pushed twice (no test on push) and sorting keep the answers.
    string_vec_push(&vec, xstrdup("/p/0"));
    string_vec_sort(&vec);
    for (int i = 0; i < n; i++) EXPECT_TRUE(string_vec_contains(&vec, ("/p/" + std::to_string(i)).c_str()));
    EXPECT_FALSE(string_vec_contains(&vec, "/p/"));
    EXPECT_FALSE(string_vec_contains(&vec, ("/p/" + std::to_string(n)).c_str()));
    EXPECT_EQ(vec.count, n + 1);
    string_vec_free(&vec);
    EXPECT_EQ(vec.index, nullptr);
  }
}

TEST(StringVecTest, AddUniquePathKeepsEachPathOnce) {
  StringVec vec = {};
  for (int round = 0; round < 2; round++) {
    for (int i = 0; i < 100; i++) {
      std::string path = "/no/such/dir/f" + std::to_string(i) + ".h";
      EXPECT_EQ(add_unique_path(&vec, path.c_str()), round == 0) << path;
    }
  }
  EXPECT_EQ(vec.count, 100);
  EXPECT_TRUE(contains_path(&vec, "/no/such/dir/f42.h"));
  EXPECT_FALSE(contains_path(&vec, "/no/such/dir/f100.h"));
  string_vec_free(&vec);
}

}  // namespace
