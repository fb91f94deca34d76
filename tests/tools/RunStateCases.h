// Cases for tools/check_run_state.py (read as text, never compiled): every line marked "refused"
// must be reported and no other.
#include <vector>

namespace {
int g_counter = 0;  // refused
std::vector<int> g_seen{1, 2};  // refused
const int kLimit = 3;
constexpr int kOther = 4;
const char* g_name = "x";  // refused
const char* const kName = "y";
RunState<int> g_fine{0};
auto g_lambda = [] { return 1; };  // refused
}  // namespace

inline int g_inlineCounter = 0;  // refused
extern int g_declaredElsewhere;

struct Holder {
  static inline int count = 0;  // refused
  static inline std::vector<Holder*> all;  // refused
  static inline RunState<int> fine{1};
  static constexpr int kMax = 9;
  static const int kMin = 1;
  int instanceValue = 0;
  std::vector<int> perInstance{1, 2, 3};
  static int Count() { return count; }
  static std::vector<int> Make(int n, std::vector<int> start = {1, 2});
  bool operator==(const Holder&) const = default;
  Holder& operator+=(int v) { instanceValue += v; return *this; }
  std::function<void(int)> callback;
};

int Counted() {
  static int calls = 0;  // refused
  static const std::vector<int> table = {1, 2};
  static std::vector<int> cache;  // not run state: a test of the marker
  int local = 0;
  for (int i = 0; i < 3; ++i) local += i;
  const char* s = "static int fake = 0;";
  /* static int commented = 0; */
  return calls + local + (s != nullptr);
}

const char* Json() {
  return R"({"static int": "nope; {"})";
}
int g_afterRawString = 0;  // refused
