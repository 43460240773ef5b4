#include <dlfcn.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/loaded_libraries.h"

// The application module loads before the first window: the libraries of features that a
// start never uses (compressing a long recording, unpacking and checking an update, the
// document database's wire protocol) stay out of it.
namespace zovra {
namespace {

using test_support::isLoaded;
using test_support::loadedOf;
using Names = std::vector<std::string>;

const Names kFirstUseLibraries{"libsndfile",  "libmp3lame", "libFLAC",    "libvorbis",      "libarchive",
                               "libcrypto.",  "libssl.",    "libgrpc",    "libgpr",         "libprotobuf",
                               "libabsl_",    "libupb",     "libre2",     "libcares",       "libaddress_sorting",
                               "libbackend_kit_grpc"};

TEST(ApplicationModuleLoading, TheModuleLoadsWithoutTheLibrariesOfFeaturesUsedLater) {
  ASSERT_EQ(loadedOf(kFirstUseLibraries), Names{});
  void* module = dlopen(APPLICATION_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  EXPECT_TRUE(isLoaded("libbackend_kit.so"));
  EXPECT_EQ(loadedOf(kFirstUseLibraries), Names{});
}

}  // namespace
}  // namespace zovra
