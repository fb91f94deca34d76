// Button bindings are checked when the template loads, not when the button is clicked.
#include <filesystem>
#include <fstream>

#include "platform/scene/Resources.h"
#include "platform/ui/Ui.h"
#include "support/SceneFixture.h"

using namespace gf;
namespace fs = std::filesystem;

namespace {
// The operations cover the shapes bound in these tests: no argument, an integer, a string, and a
// routine. The level starts at -1 so that a Go that ran can be told from one that did not.
struct Door : Behaviour {
  int opened = 0, level = -1, started = 0;
  std::string said;
  void Open() { ++opened; }
  void Go(int l) { level = l; }
  void Say(std::string s) { said = std::move(s); }
  // The count goes up before co_return, in the routine's first step, so a click shows it at once
  // without a frame passing.
  Routine Slam() {
    ++started;
    co_return;
  }
  static void Describe() {
    RegisterType<Door>("Door").Op("Open", &Door::Open).Op("Go", &Door::Go).Op("Say", &Door::Say).Routine("Slam", &Door::Slam);
  }
};
}  // namespace

class BindingTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // Button and Door must be registered before a template that names them is loaded, since type
    // names in the JSON are looked up among the registered types.
    RegisterUiTypes();
    Door::Describe();
    // The process id and the test's name keep runs side by side from writing or deleting each
    // other's templates.
    dir = fs::temp_directory_path() / ("gf-bind-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "UI");
    Resources::SetSearchPaths({dir});
  }
  void TearDown() override {
    fs::remove_all(dir);
    SceneFixture::TearDown();
  }
  // A panel with a door and a button whose onClick is `bindings`.
  void WritePanel(const std::string& bindings) {
    // The text is pasted in as it is, so callers pass a complete JSON array. The stream is a
    // temporary and closes at the end of this statement, so the file is whole before it is read.
    std::ofstream(dir / "UI/Panel.json") << R"({"name": "Panel", "children": [
      {"name": "Door", "components": [{"type": "Door"}]},
      {"name": "Sign"},
      {"name": "Knob", "components": [{"type": "Button", "onClick": )"
                                         << bindings << "}]}]}";
    // Tests rewrite the same path, and a cached template would hide the new bindings.
    Resources::ClearCache();
  }
  fs::path dir;
};

TEST_F(BindingTest, GoodBindingsRunOnClick) {
  WritePanel(R"([{"target": "@Door", "operation": "Open"},
                 {"target": "@Door", "component": "Door", "operation": "Go", "argument": 3},
                 {"target": "@^/Door", "operation": "Say", "argument": "hi"},
                 {"target": "@Door", "operation": "Slam"}])");
  GameObject* panel = Resources::Instantiate("UI/Panel");
  // One click runs all four bindings. Leaving out "component", as three of them do, still finds
  // the operation on the door, and "@^/Door" reaches the same object as "@Door".
  panel->transform().Find("Knob")->gameObject()->GetComponent<Button>()->Click();
  auto* door = panel->transform().Find("Door")->gameObject()->GetComponent<Door>();
  EXPECT_EQ(door->opened, 1);
  EXPECT_EQ(door->level, 3);
  EXPECT_EQ(door->said, "hi");
  EXPECT_EQ(door->started, 1);
}

TEST_F(BindingTest, BadBindingsAreLoadErrorsNamingFileNodeAndField) {
  struct Case {
    const char* bindings;
    std::vector<std::string> fragments;
  };
  const Case cases[] = {
      {R"([{"target": "@Door", "operation": "Opne"}])", {"no operation 'Opne' on object 'Door'"}},
      {R"([{"target": "@Sign", "operation": "Open"}])", {"no operation 'Open' on object 'Sign'"}},
      {R"([{"target": "@Door", "component": "Button", "operation": "Open"}])", {"has no component 'Button'"}},
      {R"([{"target": "@Door", "operation": "Go", "argument": "one"}])", {"'Go' expects an integer argument, got \"one\""}},
      {R"([{"target": "@Door", "operation": "Go", "argument": 1.5}])", {"expects an integer argument, got 1.5"}},
      {R"([{"target": "@Door", "operation": "Go"}])", {"'Go' needs an integer argument"}},
      {R"([{"target": "@Door", "operation": "Say", "argument": 4}])", {"expects a string argument, got 4"}},
      {R"([{"target": "@Door", "operation": "Open", "argument": 2}])", {"'Open' takes no argument, got 2"}},
      {R"([{"target": "@Door", "operation": "Slam", "argument": true}])", {"routine 'Slam' takes no argument"}},
      {R"([{"target": "@Door", "operation": "Open"}, {"target": "@Door", "operation": "Shut"}])", {"binding 1:", "'Shut'"}},
      {R"([{"target": "@Gone", "operation": "Open"}])", {"no object at \"@Gone\""}},
      {R"([{"target": "@Door", "operation": "Open", "argumnet": 1}])", {"unknown key \"argumnet\""}},
      {R"([{"target": "@Door"}])", {"\"target\" and \"operation\" strings"}},
  };
  // The error text stays empty when nothing is thrown, so a load that wrongly succeeds fails on
  // the fragments too.
  for (const Case& c : cases) {
    WritePanel(c.bindings);
    size_t before = scene->ObjectCount();
    std::string err;
    try {
      Resources::Instantiate("UI/Panel");
    } catch (const LoadError& e) {
      err = e.what();
    }
    for (std::string f : {std::string("Panel.json"), std::string("node 'Panel/Knob'"), std::string("component 'Button'"),
                          std::string("field 'onClick'")})
      EXPECT_NE(err.find(f), std::string::npos) << c.bindings << "\n -> " << err;
    for (const auto& f : c.fragments) EXPECT_NE(err.find(f), std::string::npos) << c.bindings << "\n -> " << err;
    // Objects made before the failure are freed at the end of a frame, so the count is compared
    // after one has run.
    Frames(1);
    EXPECT_EQ(scene->ObjectCount(), before) << "a failed load leaves nothing behind: " << c.bindings;
  }
}

TEST_F(BindingTest, BindingFromCodeIsCheckedAtOnceAndAnEventWithABadArgumentIsSkipped) {
  GameObject* t = scene->CreateObject("Door");
  auto* door = t->AddComponent<Door>();
  GameObject* knob = scene->CreateObject("Knob");
  auto* b = knob->AddComponent<Button>();
  // A refused Bind must leave onClick as it was, or the click below would run more than the one
  // good binding.
  EXPECT_THROW(b->Bind(t, "Door", "Go", "three"), LoadError);
  EXPECT_THROW(b->Bind(t, "Door", "Nope"), LoadError);
  EXPECT_TRUE(b->onClick.empty());
  b->Bind(t, "Door", "Go", 9);
  b->Click();
  EXPECT_EQ(door->level, 9);
  // By-name calls from elsewhere (animation events) never throw on a value that does not fit.
  log::Capture cap;
  (*door->type()->FindOperation("Go"))(*door, Json("x"));
  // The level kept from the click shows that Go did not store anything for the string; the refusal
  // shows up in the captured log instead of as an exception.
  EXPECT_EQ(door->level, 9);
  EXPECT_TRUE(cap.Contains("expects an integer argument"));
}
