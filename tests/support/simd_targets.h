// Runs a test body on every vector target that was compiled and that this machine supports.
#pragma once

#include <gtest/gtest.h>
#include <hwy/targets.h>

namespace nalvo::test {

template <typename Body>
void forEachSimdTarget(Body body) {
  const auto choose = [](int64_t target) {
    hwy::SetSupportedTargetsForTest(target);
    hwy::GetChosenTarget().Update(hwy::SupportedTargets());
  };
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    SCOPED_TRACE(hwy::TargetName(target));
    choose(target);
    body();
  }
  choose(0);
}

}  // namespace nalvo::test
