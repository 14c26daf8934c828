// Documents in one process never see each other: each run owns its label table, its
// letter-case rules and its scrambler, so two runs interleaved, or many on threads of
// their own, give exactly the bytes each gives alone.
#include <gtest/gtest.h>

#include <functional>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/document.h"
#include "support/test_support.h"

namespace velprep {
namespace {

using testing::ConsoleRecorder;
using testing::InMemoryRun;
using testing::RunInMemory;

// A program of `blocks` blocks whose labels differ from the references to them only in
// letter case, with one reference that finds no label: enough text for the key to stand
// inside it when scrambled.
std::string Program(const std::string& prefix, int blocks) {
  std::string text;
  for (int i = 0; i < blocks; ++i) {
    const std::string name = prefix + std::to_string(i);
    const std::string next = prefix + std::to_string((i + 1) % blocks);
    text += name + ":  PRINT \"" + name + "\"   REM block\n";
    text += "  IF X THEN XX " + next + "\n";
    text += "  gosub " + next + " : goto " + name + "\n";
  }
  text += "GOTO " + prefix + "MISSING\n";
  return text;
}

struct Case {
  std::string source;
  std::uint16_t options;
  std::uint64_t clock;
};

const Case kPrograms[] = {
    {Program("Loop", 40), kDefaultOptions | OptScramble, 1000},
    {Program("sub_", 25), kDefaultOptions, 2000},
    {Program("Q", 3), kDefaultOptions | OptScramble, 3000},
    {Program("LONGERNAME", 60), 0, 4000},
    {Program("x", 10), static_cast<std::uint16_t>(kDefaultOptions | OptScramble | OptAutoNumber), 5000},
};

InMemoryRun Alone(const Case& p) { return RunInMemory(p.source, p.options, 100, 10, p.clock); }

// The read pass of `document`, announced to `reporter` as a run announces it.
void Read(VelBasicDocument& document, std::istream& in, Reporter& reporter) {
  reporter.PassStarted(Pass::kRead);
  document.ReadSource(in, reporter);
  reporter.PassFinished(Pass::kRead);
}

// The same for the write pass.
void Write(VelBasicDocument& document, std::ostream& out, Reporter& reporter) {
  reporter.PassStarted(Pass::kWrite);
  document.WriteOutput(out, reporter);
  reporter.PassFinished(Pass::kWrite);
}

// Runs `hook` once, from inside the write pass, at the first reference replaced.
class InterruptingReporter : public ConsoleRecorder {
 public:
  explicit InterruptingReporter(std::function<void()> hook) : hook_(std::move(hook)) {}
  bool WantsEvents() const override { return true; }
  void ReferenceReplaced(const Replacement&) override {
    if (hook_) std::exchange(hook_, nullptr)();
  }

 private:
  std::function<void()> hook_;
};

// The second document's read pass runs between the first one's passes, and its whole
// write pass in the middle of the first one's.
TEST(IndependentRuns, TwoProgramsInterleaved) {
  for (std::size_t a = 0; a < std::size(kPrograms); ++a) {
    const std::size_t b = (a + 1) % std::size(kPrograms);
    const Case& first = kPrograms[a];
    const Case& second = kPrograms[b];

    VelBasicDocument one(first.options, 100, 10);
    one.clock = [&] { return first.clock; };
    VelBasicDocument two(second.options, 100, 10);
    two.clock = [&] { return second.clock; };
    std::istringstream inOne(first.source);
    std::istringstream inTwo(second.source);
    std::ostringstream outOne;
    std::ostringstream outTwo;
    ConsoleRecorder consoleTwo;
    InterruptingReporter consoleOne([&] { Write(two, outTwo, consoleTwo); });

    Read(one, inOne, consoleOne);
    Read(two, inTwo, consoleTwo);
    Write(one, outOne, consoleOne);

    const InMemoryRun aloneOne = Alone(first);
    const InMemoryRun aloneTwo = Alone(second);
    EXPECT_EQ(aloneOne.output, outOne.str()) << "program " << a;
    EXPECT_EQ(aloneOne.console, consoleOne.Text()) << "program " << a;
    EXPECT_EQ(aloneTwo.output, outTwo.str()) << "program " << b;
    EXPECT_EQ(aloneTwo.console, consoleTwo.Text()) << "program " << b;
    EXPECT_EQ(aloneOne.errorTotal, one.errorTotal) << "program " << a;
    EXPECT_EQ(aloneTwo.errorTotal, two.errorTotal) << "program " << b;
  }
}

// Every program on several threads at once, each run giving its bytes alone.
TEST(IndependentRuns, ManyInParallelThreads) {
  std::vector<InMemoryRun> alone;
  for (const Case& p : kPrograms) alone.push_back(Alone(p));

  constexpr int kThreads = 8;
  constexpr int kRounds = 6;
  std::vector<std::vector<InMemoryRun>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &got] {
      for (int r = 0; r < kRounds; ++r) {
        got[t].push_back(Alone(kPrograms[static_cast<std::size_t>(t + r) % std::size(kPrograms)]));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    for (int r = 0; r < kRounds; ++r) {
      const std::size_t p = static_cast<std::size_t>(t + r) % std::size(kPrograms);
      const InMemoryRun& run = got[t][static_cast<std::size_t>(r)];
      EXPECT_EQ(alone[p].output, run.output) << "thread " << t << ", program " << p;
      EXPECT_EQ(alone[p].console, run.console) << "thread " << t << ", program " << p;
      EXPECT_EQ(alone[p].errorTotal, run.errorTotal) << "thread " << t << ", program " << p;
    }
  }
}

}  // namespace
}  // namespace velprep
