#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/Letterbox.h"
#include "platform/render/Font.h"
#include "platform/render/Frame.h"
#include "platform/render/GL.h"
#include "platform/render/Pictures.h"
#include "platform/render/Shader.h"
#include "platform/render/UiBatch.h"

namespace gf::render {

struct RenderTargets;

// The UI over the scene: the batcher's quads grouped into a few runs of the lightest shader
// that draws each, the pictures baked into the atlas beside the glyphs, and a layer that holds
// a UI unchanged from the frame before, copied over the scene in the cells it touches.
struct UiPass {
  UiPass(FrameStats& stats, const std::string& fontRegular, const std::string& fontBold);
  void Init();
  void Destroy();
  void DestroyLayer();  // the targets changed: the layer is of the old size

  // Into the view of INTO, the bound framebuffer (`targets.fbo` when single-sampled, or the
  // window's own when the frame goes straight there).
  void Draw(const Frame& f, const input::Letterbox& letterbox, const RenderTargets& targets, GLuint into);
  // Into the framebuffer of a canvas of its own over the frame's (Context::HasOverlay), SIZE
  // pixels, with its context current: the whole UI on transparent, and only when it changed,
  // as the canvas keeps showing what was drawn last.
  void DrawOverlay(const Frame& f, const input::Letterbox& letterbox, glm::ivec2 size);
  // The overlay transparent again (the UI went back into the frame); its context current.
  void ClearOverlay();
  bool OverlayShown() const { return overlayShown; }
  // A plain panel dimming the whole view (DrawOverlay found it): drawn into the frame under the
  // overlay by the frame's own UiPass, a full-size pass the overlay saves (the frame is small).
  const std::vector<UiVertex>& Dim() const { return dim; }
  // QUAD into the bound framebuffer's view (viewport set), PX its pixels a UI unit.
  void DrawDim(const std::vector<UiVertex>& quad, const input::Letterbox& letterbox, float px);
  // The rectangle (UI units: min x, min y, max x, max y) of the quads that differ between two
  // lists, none when they are the same.
  static std::optional<glm::vec4> ChangedBox(const std::vector<UiVertex>& before, const std::vector<UiVertex>& now);

  FrameStats& stats;
  // The UI shader whole (ui), without the fill mask (uiAll), and for panels and shadows or
  // for pictures and glyphs alone.
  Program ui, uiAll, uiShapes, uiTextured;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  size_t uiIndexQuads = 0;
  GLuint pictureTex = 0;  // the shapes of every picture, kShapeRow texels a row
  // One texture for the UI: glyph distances on the left, baked pictures on the right.
  GLuint uiAtlas = 0, pictureFbo = 0;
  std::vector<uint8_t> glyphUpload;  // the glyph atlas as RGBA, kept between uploads
  glm::ivec2 uiAtlasSize{0};
  GLuint bakeVao = 0, bakeVbo = 0;
  Program bake;

  FontAtlas fonts;
  pictures::Encoded pictureData;
  PictureCells pictureCells{1024};
  bool clearPictureAtlas = true;
  UiBatch uiBatch;

  // Of the frame being drawn.
  input::Letterbox letterbox;
  int samples = 0;
  GLuint targetFbo = 0;

  std::vector<UiVertex> uiVerts, uiSorted;
  struct UiRun {
    Program* program;
    uint32_t first, count;  // quads
  };
  std::vector<UiRun> uiRuns;
  struct UiGroup {
    Program* program;
    glm::vec4 box;  // of all its quads: min x, min y, max x, max y
    std::vector<uint32_t> quads;
  };
  std::vector<UiGroup> uiGroups;
  std::vector<glm::vec4> uiBoxes;

  // A UI that stays the same from frame to frame is drawn once into a layer of its own and
  // then copied over each frame's scene, in the cells of the view that it touches (a
  // software rasterizer otherwise shades every quad again; single-sampled targets only).
  std::vector<UiVertex> uiLast;  // as last built, to tell an unchanged UI
  float uiLastPx = 0.f;
  bool uiLayerValid = false;
  GLuint uiLayerFbo = 0, uiLayerTex = 0, uiLayerVao = 0, uiLayerVbo = 0;
  glm::ivec2 uiLayerSize{0};
  GLsizei uiLayerVerts = 0;
  Program uiLayer;

  // The overlay holds the UI of uiLast, drawn at overlaySize.
  bool overlayValid = false, overlayShown = false;
  glm::ivec2 overlaySize{0};
  std::vector<UiVertex> dim;  // the dimming lifted out of the overlay, or none
  size_t dimPieces = 0;       // its quads "atop" those under it, after them in uiVerts

 private:
  bool BuildVerts(const Frame& f, float px);  // into uiVerts; true when the atlas changed
  // Takes a whole-view dimming out of uiVerts into `dim`, with its pieces over the quads under
  // it in its place; returns how many quads are under it (0 when there is none).
  size_t LiftDim();
  void Upload(size_t quads, float px);        // the quads, their runs, glyphs and uniforms
  bool GroupUi(size_t quads);
  void DrawUiRuns();
  void BuildUiLayer();
  void CompositeUiLayer();
  bool BakePictures();
};

}  // namespace gf::render
