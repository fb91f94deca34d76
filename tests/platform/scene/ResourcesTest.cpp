/*
 * Writes small JSON layouts to a temporary directory and loads them through Resources, checking
 * both the object trees that come out and the errors that refuse bad input. The fixture registers
 * two test behaviours and points the search path at that directory, so a test writes a file and
 * then instantiates it by its path without the extension. Refusals are read back as text and
 * matched by fragments, which ties the tests to the wording of the messages. Loaded objects go
 * into the fixture's scene and stay there, so tests that count objects must allow for earlier
 * loads. Where a path is written again with other text, the cache has to be cleared before the
 * next load.
 */
#include <filesystem>
#include <fstream>

#include "platform/scene/Resources.h"
#include "platform/scene/Types.h"
#include "support/SceneFixture.h"

using namespace gf;
namespace fs = std::filesystem;

namespace {
// Carries one field of each kind the layouts here set: float, int, bool, string, vector, list of
// floats and a reference to an object.
struct Spinner : Behaviour {
  float speed = 1;
  int count = 0;
  bool on = false;
  std::string label;
  glm::vec3 axis{0, 1, 0};
  std::vector<float> keys;
  Ref<GameObject> target;
  // Set in Awake and left out of Describe, so a layout cannot set it. It tells whether the
  // reference already pointed at its object when Awake ran.
  bool awakeSawTarget = false;
  void Awake() override { awakeSawTarget = static_cast<bool>(target); }
  static void Describe() {
    // The strings given here are what the JSON must use: "Spinner" as a component's "type" and the
    // field names as its keys. A key that is not registered is refused as an unknown field.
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
// Instantiates the template its field names, as a gate does with its ball.
struct Spawner : Behaviour {
  std::string Thing;
  // TemplateField marks the string as the path of a template, which is what gets it checked while
  // the layout loads. Registered as a plain string, like Spinner's label, it would not say that it
  // names a template.
  static void Describe() { RegisterType<Spawner>("Spawner").Field("Thing", TemplateField(&Spawner::Thing)); }
};
}  // namespace

class ResourcesTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    // The types must be known before a layout names them, or the load fails with "unknown
    // behaviour".
    Spinner::Describe();
    Spawner::Describe();
    // The process id and the test's name keep tests that run at the same time out of each other's
    // files.
    dir = fs::temp_directory_path() / ("gf-res-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "Levels");
    Resources::SetSearchPaths({dir});
  }
  void TearDown() override {
    fs::remove_all(dir);
    SceneFixture::TearDown();
  }
  // Takes the path as Resources does, without extension: "Levels/Bad" becomes dir/Levels/Bad.json.
  // An existing file is replaced, and the temporary stream closes at the end of the statement, so
  // the text is complete on disk before a load reads it.
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((dir / path).parent_path());
    std::ofstream(dir / (path + ".json")) << text;
  }
  // Returns the message of a refused load, or an empty string when it succeeded. A success leaves
  // its objects in the scene. Only LoadError is caught: another exception escapes and fails the
  // test, so a bare library error cannot pass for a proper refusal.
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
  // The text after "@" is a path from the root of the layout, not from the node holding the
  // component: "@Platform/Cyl" sits on Platform itself and still starts with its name.
  EXPECT_EQ(s->target.Get(), root->transform().Find("Platform/Cyl")->gameObject());
  EXPECT_TRUE(s->awakeSawTarget);  // Awake runs once the whole tree is wired
  // An inactive node is still created and can be found by path; it is just switched off.
  EXPECT_FALSE(root->transform().Find("Hidden")->gameObject()->activeSelf());
  // A scale may be one number instead of three.
  EXPECT_FLOAT_EQ(root->transform().Find("Platform/Cyl")->localScale().x, 0.5f);
}

TEST_F(ResourcesTest, BadDataNamesFileNodeAndField) {
  // All fragments of a case must appear in the one message, in whatever order.
  struct Case {
    std::string json;
    std::vector<std::string> fragments;
  };
  // The numbers sit where a narrower type would go wrong. 4294967296 is 2^32, whose low 32 bits
  // are 0, so a plain cast would quietly give count 0; the most negative 64-bit integer does the
  // same. 1e39 and 1e308 are fine as doubles but beyond a float's largest value of about 3.4e38.
  // 1e400 does not even fit a double, so the parser refuses it and the message gives the line in
  // the file, here 2, instead of a field.
  std::vector<Case> cases = {
      {R"({"name":"L","children":[{"name":"P","components":[{"type":"Nope"}]}]})", {"Bad.json", "node 'L/P'", "component 'Nope'", "unknown behaviour"}},
      {R"({"name":"L","components":[{"type":"Spinner","sped":1}]})", {"node 'L'", "component 'Spinner'", "field 'sped'", "unknown field"}},
      {R"({"name":"L","components":[{"type":"Spinner","speed":"fast"}]})", {"field 'speed'", "expected a number"}},
      {R"({"name":"L","components":[{"type":"Spinner","axis":[1,2]}]})", {"field 'axis'", "3 numbers"}},
      {R"({"name":"L","components":[{"type":"Spinner","target":"@Missing"}]})", {"field 'target'", "no object at"}},
      {R"({"name":"L","layer":40})", {"field 'layer'", "0-31"}},
      {R"({"name":"L","colour":1})", {"field 'colour'", "unknown node key"}},
      {R"({"name":"L", )", {"Bad.json:1", "not valid JSON"}},
      // Hostile values: each is refused where it is, never wrapped, never a bare library message.
      {R"({"name":7})", {"Bad.json", "field 'name'", "expected a string, got 7"}},
      {"{\"name\":\"L\",\n\"position\":[0,1e400,0]}", {"Bad.json:2", "number overflow"}},
      {R"({"name":"L","position":[0,1e308,0]})", {"field 'position'", "finite number"}},
      {R"({"name":"L","position":[0,1e30,0]})", {"field 'position'", "within +-100000"}},
      {R"({"name":"L","rotation":[-1e308,0,0]})", {"field 'rotation'", "finite number"}},
      {R"({"name":"L","scale":1e308})", {"field 'scale'", "finite number"}},
      {R"({"name":"L","scale":[1,-1e9,1]})", {"field 'scale'", "within +-10000"}},
      {R"({"name":"L","components":[{"type":"Spinner","speed":1e39}]})", {"field 'speed'", "finite number"}},
      {R"({"name":"L","components":[{"type":"Spinner","count":4294967296}]})", {"field 'count'", "32-bit integer"}},
      {R"({"name":"L","components":[{"type":"Spinner","count":-9223372036854775808}]})", {"field 'count'", "32-bit integer"}},
      {(R"({"name":"L","components":[{"type":"Spinner","keys":)" + std::string(100000, '[') + std::string(100000, ']') + "}]}").c_str(),
       {"Bad.json", "JSON nested deeper than the limit of 256"}},
  };
  for (const Case& c : cases) {
    Write("Levels/Bad", c.json);
    // All cases share one path, so nothing kept from an earlier text may answer for this one.
    Resources::ClearCache();
    size_t before = scene->ObjectCount();
    std::string err = ErrorOf("Levels/Bad");
    for (const auto& f : c.fragments) EXPECT_NE(err.find(f), std::string::npos) << c.json.substr(0, 200) << "\n -> " << err;
    // The count is compared after a frame has run, so it is the state the scene settles into that
    // must match.
    Frames(1);
    EXPECT_EQ(scene->ObjectCount(), before) << "a failed load leaves nothing behind: " << c.json.substr(0, 200);
  }
}

// Each limit: a layout right at it loads, one step beyond is refused by name, quickly.
TEST_F(ResourcesTest, LimitsAreEnforcedAndALayoutAtEachLimitLoads) {
  // Gives levels + 1 nodes, as the innermost "{}" is a node too. A level opens a brace and a
  // bracket, so 64 levels nest 129 deep in JSON, under the limit of 256, and the node limit is the
  // one that answers. With 20000 levels the bracket limit comes first.
  auto chain = [](int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += R"({"name":"N","children":[)";
    s += "{}";
    for (int i = 0; i < levels; ++i) s += "]}";
    return s;
  };
  auto loads = [&](const std::string& path) { return ErrorOf(path).empty(); };
  // Nesting: kMaxDepth levels of nodes, the root counting as one.
  Write("Levels/Deep", chain(Resources::kMaxDepth - 1));
  EXPECT_TRUE(loads("Levels/Deep")) << ErrorOf("Levels/Deep");
  Write("Levels/Deeper", chain(Resources::kMaxDepth));
  EXPECT_NE(ErrorOf("Levels/Deeper").find("nested deeper than the limit of 64"), std::string::npos);
  Write("Levels/VeryDeep", chain(20000));  // stopped by the bracket limit before any recursion
  EXPECT_NE(ErrorOf("Levels/VeryDeep").find("JSON nested deeper"), std::string::npos);
  // Brackets: a value nested exactly to the limit, in a field the loader skips.
  auto brackets = [](size_t n) {
    // n counts the square brackets alone; the brace of the object around them comes on top.
    return R"({"name":"B","comment":)" + std::string(n, '[') + std::string(n, ']') + "}";
  };
  Write("Levels/Brackets", brackets(Resources::kMaxJsonDepth));
  EXPECT_TRUE(loads("Levels/Brackets")) << ErrorOf("Levels/Brackets");
  Write("Levels/Brackets2", brackets(Resources::kMaxJsonDepth + 1));
  EXPECT_FALSE(loads("Levels/Brackets2"));
  // Nesting counts through templates: a template placed deep adds its own depth.
  Write("Prefabs/Two", R"({"name":"T","children":[{"name":"U"}]})");
  std::string deepTemplate = chain(Resources::kMaxDepth - 1);
  // The innermost node, at depth 64, becomes the template's root T. Its child U then lands at
  // depth 65, one too deep, though neither file breaks the limit by itself.
  deepTemplate.replace(deepTemplate.find("{}"), 2, R"({"template":"Prefabs/Two"})");
  Write("Levels/DeepT", deepTemplate);
  EXPECT_NE(ErrorOf("Levels/DeepT").find("nested deeper"), std::string::npos) << ErrorOf("Levels/DeepT");

  // Objects: the root plus kMaxObjects - 1 children; one more is refused.
  auto flat = [](size_t n) {
    // Gives n + 1 objects, the root included.
    std::string s = R"({"name":"F","children":[)";
    for (size_t i = 0; i < n; ++i) s += std::string(i ? "," : "") + "{}";
    return s + "]}";
  };
  Write("Levels/Full", flat(Resources::kMaxObjects - 1));
  EXPECT_TRUE(loads("Levels/Full")) << ErrorOf("Levels/Full");
  Write("Levels/Over", flat(Resources::kMaxObjects));
  EXPECT_NE(ErrorOf("Levels/Over").find("more than the limit of 20000 objects"), std::string::npos);
  // Templates that each place the next twice would make 65,535 objects: refused early.
  for (int i = 0; i < 16; ++i)
    Write("Prefabs/Grow" + std::to_string(i),
          i == 15 ? R"({"name":"Leaf"})"
                  : R"({"name":"G","children":[{"template":"Prefabs/Grow)" + std::to_string(i + 1) +
                        R"("},{"template":"Prefabs/Grow)" + std::to_string(i + 1) + R"("}]})");
  // Grow0 to Grow15 are 16 templates deep, which the nesting limit still allows, so the object
  // count has to stop this one: 1 + 2 + 4 and so on up to 2^15 passes 20000 long before the end.
  EXPECT_NE(ErrorOf("Prefabs/Grow0").find("objects in one instantiation"), std::string::npos);

  // Template nesting: kMaxTemplateNesting templates deep load, one more does not.
  const int n = static_cast<int>(Resources::kMaxTemplateNesting);
  // Writes n + 1 files, Nest0 to Nest16 for a limit of 16. Starting at Nest1 passes through 16
  // templates, starting at Nest0 through 17.
  for (int i = 0; i <= n; ++i)
    Write("Prefabs/Nest" + std::to_string(i),
          i == n ? R"({"name":"End"})"
                 : R"({"name":"N","children":[{"template":"Prefabs/Nest)" + std::to_string(i + 1) + R"("}]})");
  EXPECT_TRUE(loads("Prefabs/Nest1")) << ErrorOf("Prefabs/Nest1");
  EXPECT_NE(ErrorOf("Prefabs/Nest0").find("templates nested deeper than the limit of 16"), std::string::npos);

  // Cycles, direct and through another template, name the chain.
  Write("Prefabs/Self", R"({"name":"S","children":[{"template":"Prefabs/Self"}]})");
  EXPECT_NE(ErrorOf("Prefabs/Self").find("instantiates itself: Prefabs/Self -> Prefabs/Self"), std::string::npos)
      << ErrorOf("Prefabs/Self");
  Write("Prefabs/A", R"({"name":"A","children":[{"template":"Prefabs/B"}]})");
  Write("Prefabs/B", R"({"name":"B","children":[{"template":"Prefabs/A"}]})");
  // The loop is reported as a cycle, not as nesting that is too deep, so the message shows which
  // templates to change.
  EXPECT_NE(ErrorOf("Prefabs/A").find("Prefabs/A -> Prefabs/B -> Prefabs/A"), std::string::npos) << ErrorOf("Prefabs/A");

  // File size.
  Write("Levels/Huge", R"({"name":"H","comment":")" + std::string(Resources::kMaxFileBytes, 'x') + "\"}");
  // The filler alone is kMaxFileBytes long, so the JSON around it takes the file over the limit.
  EXPECT_NE(ErrorOf("Levels/Huge").find("larger than the limit"), std::string::npos);

  Frames(1);
  // Every refusal cleaned up after itself; what loaded is still there.
  EXPECT_LT(scene->ObjectCount(), 3 * Resources::kMaxObjects);
}

// A field naming a template is checked at load: it must exist, and instantiating it later must
// not lead back to a template being loaded, whether directly, through templates nested in it,
// or through fields of templates loaded before.
TEST_F(ResourcesTest, TemplateFieldsThatLeadBackAreRefused) {
  // Builds a template whose root holds a Spawner naming `thing`; `children` is pasted in as raw
  // JSON and must be an array.
  auto spawner = [](const std::string& name, const std::string& thing, const std::string& children = "[]") {
    return R"({"name":")" + name + R"(","components":[{"type":"Spawner","Thing":")" + thing + R"("}],"children":)" +
           children + "}";
  };
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> loads;  // in order; the last one is refused with `says`
    std::string says;
  };
  const std::vector<Case> cases = {
      {{{"Prefabs/G", spawner("G", "Prefabs/G")}}, {"Prefabs/G"}, "leads back to 'Prefabs/G'"},
      {{{"Prefabs/G", spawner("G", "Prefabs/Nope")}}, {"Prefabs/G"}, "field 'Thing': no template 'Prefabs/Nope'"},
      // The field names the layout that holds the gate's template.
      {{{"Levels/L", R"({"name":"L","children":[{"template":"Prefabs/G"}]})"}, {"Prefabs/G", spawner("G", "Levels/L")}},
       {"Levels/L"}, "leads back to 'Levels/L'"},
      // Two templates naming each other: the second is refused when it loads (in play).
      {{{"Prefabs/A", spawner("A", "Prefabs/B")}, {"Prefabs/B", spawner("B", "Prefabs/A")}},
       {"Prefabs/A", "Prefabs/B"}, "Prefabs/B -> Prefabs/A -> Prefabs/B"},
  };
  for (const Case& c : cases) {
    // Cases reuse paths such as Prefabs/G with different text. Files of earlier cases stay on
    // disk, so a case has to write all the templates it relies on, and Prefabs/Nope must never be
    // written.
    Resources::ClearCache();
    // All files are written before the first load, since a field's template must already exist
    // when the field is checked.
    for (auto& [path, text] : c.files) Write(path, text);
    // In the last case A loads without error although B's file names A; the loop is refused when B
    // is loaded.
    for (size_t i = 0; i + 1 < c.loads.size(); ++i) EXPECT_EQ(ErrorOf(c.loads[i]), "") << c.loads[i];
    std::string e = ErrorOf(c.loads.back());
    EXPECT_NE(e.find(c.says), std::string::npos) << e;
  }
  // A field naming an unrelated template, and an empty one, load.
  Resources::ClearCache();
  Write("Prefabs/Ball", R"({"name":"Ball"})");
  Write("Prefabs/G", spawner("G", "Prefabs/Ball"));
  EXPECT_EQ(ErrorOf("Prefabs/G"), "");
  EXPECT_EQ(ErrorOf("Prefabs/Ball"), "");
  Write("Prefabs/E", spawner("E", ""));
  EXPECT_EQ(ErrorOf("Prefabs/E"), "");
}

TEST_F(ResourcesTest, MissingTemplateNamesThePathAndBuildersServeToo) {
  // The message must give both the path asked for and the full name of the file that was looked
  // for.
  std::string err = ErrorOf("Levels/Level_7");
  EXPECT_NE(err.find("Levels/Level_7"), std::string::npos) << err;
  EXPECT_NE(err.find((dir / "Levels/Level_7.json").string()), std::string::npos) << err;
  EXPECT_NE(ErrorOf("../etc/passwd"), "");
  // A builder serves a template path from code with no file behind it; Exists and Instantiate
  // treat it like any other.
  Resources::RegisterBuilder("Tools/Thing", [](Scene& s, GameObject* parent) { return s.CreateObject("Thing", parent); });
  EXPECT_TRUE(Resources::Exists("Tools/Thing"));
  EXPECT_EQ(Resources::Instantiate("Tools/Thing")->name, "Thing");
  // Templates nest: a node may be an instance of another template.
  Write("Prefabs/Cyl", R"({"name":"Cyl","tag":"Cylinder"})");
  Write("Levels/Level_1", R"({"name":"L","children":[{"template":"Prefabs/Cyl","name":"C1","position":[1,0,0]}]})");
  GameObject* l = Resources::Instantiate("Levels/Level_1");
  // Found as C1, the node's own name replaces the template's "Cyl", while the tag it does not
  // mention still comes from the template.
  Transform* c1 = l->transform().Find("C1");
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1->gameObject()->tag, "Cylinder");
}

TEST_F(ResourcesTest, EarlierSearchPathWins) {
  // Lies inside dir, so TearDown removes it as well.
  fs::path over = dir / "override";
  fs::create_directories(over / "Levels");
  // Written directly because Write puts files under dir/Levels, where the layout it must win over
  // goes.
  std::ofstream(over / "Levels/Level_0.json") << R"({"name":"Mine"})";
  Write("Levels/Level_0", R"({"name":"BuiltIn"})");
  // Replaces the list from SetUp; the order decides, so `over` has to come first.
  Resources::SetSearchPaths({over, dir});
  EXPECT_EQ(Resources::Instantiate("Levels/Level_0")->name, "Mine");
}
