// A scene written as data: several root objects, screens nested as templates that reach the
// scene's objects with "@/...", and errors that name the nested file.
#include <filesystem>
#include <fstream>

#include "platform/scene/Resources.h"
#include "platform/ui/Ui.h"
#include "support/SceneFixture.h"

using namespace gf;
namespace fs = std::filesystem;

namespace {
// The component that the scene files bind to. Its counter shows how often a button reached it, and
// its two references show what the "@" paths resolved to.
struct Controller : Behaviour {
  int next = 0;
  Ref<GameObject> screen;
  Ref<GameObject> hud;
  void Next() { ++next; }
  static void Describe() {
    RegisterType<Controller>("Controller")
        .Field("screen", &Controller::screen)
        .Field("hud", &Controller::hud)
        .Op("Next", &Controller::Next);
  }
};
}  // namespace

class SceneTemplateTest : public SceneFixture {
 protected:
  // Types are registered before a test loads JSON, because the files name them by text. UI/Screen
  // is written here since several tests nest it.
  void SetUp() override {
    SceneFixture::SetUp();
    RegisterUiTypes();
    Controller::Describe();
    // Process id and test name keep tests that run at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("gf-scenetpl-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    Resources::SetSearchPaths({dir});
    // A screen that only works inside a scene with a "Flow" object.
    Write("UI/Screen", R"({"name": "Screen", "children": [
      {"name": "Go", "components": [{"type": "Button", "onClick": [{"target": "@/Flow", "operation": "Next"}]}]}]})");
  }
  void TearDown() override {
    fs::remove_all(dir);
    SceneFixture::TearDown();
  }
  // Takes a resource path without its extension. The cache is cleared on each write because tests
  // reuse a path with new text, as "Scenes/Bad" is in the loop over cases, and a cached copy would
  // hide the change.
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((dir / path).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load can ask for it.
    std::ofstream(dir / (path + ".json")) << text;
    Resources::ClearCache();
  }
  // An empty result means the load did not throw, and then a search for a message fragment fails
  // the test. Exceptions of other types pass through and fail the test too.
  std::string ErrorOf(const std::function<void()>& load) {
    try {
      load();
    } catch (const LoadError& e) {
      return e.what();
    }
    return "";
  }
  fs::path dir;
};

TEST_F(SceneTemplateTest, RootsReferToEachOtherAndNestedScreensReachTheScene) {
  Write("Scenes/Play", R"({"objects": [
    {"name": "Canvas", "children": [{"template": "UI/Screen"}, {"name": "Hud"}]},
    {"name": "Flow", "components": [{"type": "Controller", "screen": "@Canvas/Screen", "hud": "@Canvas/Hud"}]}]})");
  // The references run both ways: the button under Canvas needs Flow, which stands later in the
  // array, and Flow needs two children of Canvas. They can be resolved only when both roots exist.
  auto roots = Resources::InstantiateScene("Scenes/Play");
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0]->name, "Canvas");
  EXPECT_EQ(roots[1]->parent(), nullptr);
  auto* flow = roots[1]->GetComponent<Controller>();
  EXPECT_EQ(flow->screen.Get(), roots[0]->transform().Find("Screen")->gameObject());
  EXPECT_EQ(flow->hud->name, "Hud");
  // The click travels from the nested template's button through "@/Flow" to Controller::Next on
  // the second root.
  roots[0]->transform().Find("Screen/Go")->gameObject()->GetComponent<Button>()->Click();
  EXPECT_EQ(flow->next, 1);
}

TEST_F(SceneTemplateTest, BadScenesAreLoadErrorsAndLeaveNothingBehind) {
  // One broken scene and the pieces its error message must contain, in any order.
  struct Case {
    const char* json;
    std::vector<std::string> fragments;
  };
  const Case cases[] = {
      // The screen's binding names the nested file and its node, not the scene.
      {R"({"objects": [{"name": "Canvas", "children": [{"template": "UI/Screen"}]}, {"name": "Flow"}]})",
       {"Screen.json", "node 'Screen/Go'", "field 'onClick'", "no operation 'Next' on object 'Flow'"}},
      {R"({"objects": [{"name": "Canvas", "children": [{"template": "UI/Screen"}]}]})",
       {"Screen.json", "no object at \"@/Flow\""}},
      {R"({"objects": [{"name": "Flow", "components": [{"type": "Controller", "hud": "@Canvas/Hud"}]}]})",
       {"Bad.json", "node 'Flow'", "field 'hud'", "no object at \"@Canvas/Hud\""}},
      {R"({"objects": {"name": "Flow"}})", {"Bad.json", "field 'objects'", "array of root objects"}},
      {R"({"roots": []})", {"Bad.json", "field 'roots'", "unknown scene key"}},
      {R"([{"name": "Flow"}])", {"Bad.json", "must be an object"}},
  };
  for (const Case& c : cases) {
    Write("Scenes/Bad", c.json);
    size_t before = scene->ObjectCount();
    std::string err = ErrorOf([] { Resources::InstantiateScene("Scenes/Bad"); });
    for (const auto& f : c.fragments) EXPECT_NE(err.find(f), std::string::npos) << c.json << "\n -> " << err;
    // Destroyed objects stay until the end of the frame, so the count is compared only after one
    // has passed.
    Frames(1);
    EXPECT_EQ(scene->ObjectCount(), before) << "a failed load leaves nothing behind: " << c.json;
  }
  // Outside a scene, "@/" starts at the template's own root.
  EXPECT_NE(ErrorOf([] { Resources::Instantiate("UI/Screen"); }).find("no object at \"@/Flow\""), std::string::npos);
  Write("UI/Self", R"({"name": "Flow", "components": [{"type": "Controller"}], "children": [
    {"name": "Go", "components": [{"type": "Button", "onClick": [{"target": "@/", "operation": "Next"}]}]}]})");
  // With nothing after the slash, "@/" is the template's root itself, here the object that carries
  // the Controller.
  GameObject* self = Resources::Instantiate("UI/Self");
  self->transform().Find("Go")->gameObject()->GetComponent<Button>()->Click();
  EXPECT_EQ(self->GetComponent<Controller>()->next, 1);
}

TEST_F(SceneTemplateTest, UiEnumerationsAreReadByNameAndValuesOutsideAreRefused) {
  Write("UI/Label", R"({"name": "L", "components": [{"type": "Text", "alignment": "left"},
                                                     {"type": "Image", "fillMethod": 3}]})");
  GameObject* l = Resources::Instantiate("UI/Label");
  EXPECT_EQ(l->GetComponent<Text>()->alignment, Text::Align::Left);
  // An enumeration may also be given as its number: 3 is read as Radial.
  EXPECT_EQ(l->GetComponent<Image>()->fillMethod, Image::Fill::Radial);
  // These are pieces of raw JSON: an unknown name, then the numbers just beyond each end of 0-2.
  for (const char* bad : {R"("middle")", "3", "-1"}) {
    Write("UI/Label", std::string(R"({"name": "L", "components": [{"type": "Text", "alignment": )") + bad + "}]}");
    std::string err = ErrorOf([] { Resources::Instantiate("UI/Label"); });
    EXPECT_NE(err.find("field 'alignment': expected one of \"left\", \"center\", \"right\" (or 0-2)"), std::string::npos)
        << bad << " -> " << err;
  }
}
