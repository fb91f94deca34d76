#include <filesystem>
#include <fstream>

#include "platform/scene/Resources.h"
#include "platform/scene/Types.h"
#include "support/SceneFixture.h"

using namespace gf;
namespace fs = std::filesystem;

namespace {
struct Spinner : Behaviour {
  float speed = 1;
  int count = 0;
  bool on = false;
  std::string label;
  glm::vec3 axis{0, 1, 0};
  std::vector<float> keys;
  Ref<GameObject> target;
  bool awakeSawTarget = false;
  void Awake() override { awakeSawTarget = static_cast<bool>(target); }
  static void Describe() {
    RegisterType<Spinner>("Spinner")
        .Field("speed", &Spinner::speed)
        .Field("count", &Spinner::count)
        .Field("on", &Spinner::on)
        .Field("label", &Spinner::label)
        .Field("axis", &Spinner::axis)
        .Field("keys", &Spinner::keys)
        .Field("target", &Spinner::target);
  }
};
}  // namespace

class ResourcesTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Spinner::Describe();
    dir = fs::temp_directory_path() / ("gf-res-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "Levels");
    Resources::SetSearchPaths({dir});
  }
  void TearDown() override {
    fs::remove_all(dir);
    SceneFixture::TearDown();
  }
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((dir / path).parent_path());
    std::ofstream(dir / (path + ".json")) << text;
  }
  std::string ErrorOf(const std::string& path) {
    try {
      Resources::Instantiate(path);
    } catch (const LoadError& e) {
      return e.what();
    }
    return "";
  }
  fs::path dir;
};

TEST_F(ResourcesTest, InstantiatesATreeWithFieldsAndReferences) {
  Write("Levels/Level_0", R"({
    "name": "Level_0",
    "children": [
      {"name": "Platform", "tag": "Platform", "layer": 11, "position": [0, 1, 8], "rotation": [0, 90, 0],
       "components": [{"type": "Spinner", "speed": 56, "count": 3, "on": true, "label": "x",
                       "axis": [0, 0, 1], "keys": [1, 2.5], "target": "@Platform/Cyl"}],
       "children": [{"name": "Cyl", "tag": "Cylinder", "scale": 0.5}]},
      {"name": "Hidden", "active": false}
    ]})");
  GameObject* root = Resources::Instantiate("Levels/Level_0");
  ASSERT_NE(root, nullptr);
  Transform* plat = root->transform().Find("Platform");
  ASSERT_NE(plat, nullptr);
  EXPECT_EQ(plat->gameObject()->tag, "Platform");
  EXPECT_EQ(plat->gameObject()->layer, 11);
  auto* s = plat->gameObject()->GetComponent<Spinner>();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->speed, 56);
  EXPECT_EQ(s->count, 3);
  EXPECT_TRUE(s->on);
  EXPECT_EQ(s->keys, (std::vector<float>{1, 2.5f}));
  EXPECT_EQ(s->target.Get(), root->transform().Find("Platform/Cyl")->gameObject());
  EXPECT_TRUE(s->awakeSawTarget);  // Awake runs once the whole tree is wired
  EXPECT_FALSE(root->transform().Find("Hidden")->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(root->transform().Find("Platform/Cyl")->localScale().x, 0.5f);
}

TEST_F(ResourcesTest, BadDataNamesFileNodeAndField) {
  struct Case {
    const char* json;
    std::vector<std::string> fragments;
  };
  const Case cases[] = {
      {R"({"name":"L","children":[{"name":"P","components":[{"type":"Nope"}]}]})", {"Bad.json", "node 'L/P'", "component 'Nope'", "unknown behaviour"}},
      {R"({"name":"L","components":[{"type":"Spinner","sped":1}]})", {"node 'L'", "component 'Spinner'", "field 'sped'", "unknown field"}},
      {R"({"name":"L","components":[{"type":"Spinner","speed":"fast"}]})", {"field 'speed'", "expected a number"}},
      {R"({"name":"L","components":[{"type":"Spinner","axis":[1,2]}]})", {"field 'axis'", "3 numbers"}},
      {R"({"name":"L","components":[{"type":"Spinner","target":"@Missing"}]})", {"field 'target'", "no object at"}},
      {R"({"name":"L","layer":40})", {"field 'layer'", "0-31"}},
      {R"({"name":"L","colour":1})", {"field 'colour'", "unknown node key"}},
      {R"({"name":"L", )", {"Bad.json", "not valid JSON"}},
  };
  for (const Case& c : cases) {
    Write("Levels/Bad", c.json);
    Resources::ClearCache();
    size_t before = scene->ObjectCount();
    std::string err = ErrorOf("Levels/Bad");
    for (const auto& f : c.fragments) EXPECT_NE(err.find(f), std::string::npos) << c.json << "\n -> " << err;
    Frames(1);
    EXPECT_EQ(scene->ObjectCount(), before) << "a failed load leaves nothing behind: " << c.json;
  }
}

TEST_F(ResourcesTest, MissingTemplateNamesThePathAndBuildersServeToo) {
  std::string err = ErrorOf("Levels/Level_7");
  EXPECT_NE(err.find("Levels/Level_7"), std::string::npos) << err;
  EXPECT_NE(err.find((dir / "Levels/Level_7.json").string()), std::string::npos) << err;
  EXPECT_NE(ErrorOf("../etc/passwd"), "");
  Resources::RegisterBuilder("Tools/Thing", [](Scene& s, GameObject* parent) { return s.CreateObject("Thing", parent); });
  EXPECT_TRUE(Resources::Exists("Tools/Thing"));
  EXPECT_EQ(Resources::Instantiate("Tools/Thing")->name, "Thing");
  // Templates nest: a node may be an instance of another template.
  Write("Prefabs/Cyl", R"({"name":"Cyl","tag":"Cylinder"})");
  Write("Levels/Level_1", R"({"name":"L","children":[{"template":"Prefabs/Cyl","name":"C1","position":[1,0,0]}]})");
  GameObject* l = Resources::Instantiate("Levels/Level_1");
  Transform* c1 = l->transform().Find("C1");
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1->gameObject()->tag, "Cylinder");
}

TEST_F(ResourcesTest, EarlierSearchPathWins) {
  fs::path over = dir / "override";
  fs::create_directories(over / "Levels");
  std::ofstream(over / "Levels/Level_0.json") << R"({"name":"Mine"})";
  Write("Levels/Level_0", R"({"name":"BuiltIn"})");
  Resources::SetSearchPaths({over, dir});
  EXPECT_EQ(Resources::Instantiate("Levels/Level_0")->name, "Mine");
}
