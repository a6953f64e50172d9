/*
 * Makes, tracks and frees the OpenGL textures behind the asset thumbnails. Each id create hands
 * out is kept in a list, destroy takes it off, and the destructor deletes what is left, so the GL
 * context must still be current then.
 */
#include <SDL_opengl.h>

#include <algorithm>
#include <vector>

#include "ui/assets_panel/asset_thumbnails.hpp"

namespace sketvane::ui {

namespace {

class GlThumbnailTextures : public ThumbnailTextures {
 public:
  ~GlThumbnailTextures() override {
    for (GLuint id : owned_) glDeleteTextures(1, &id);
  }
  std::uint64_t create(const ColorImage& image) override {
    GLuint id = 0;
    glGenTextures(1, &id);
    owned_.push_back(id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Unpack settings are context-wide, so leftovers from other drawing code would skew the
    // upload.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The upload reads width * height * 4 bytes: a 2 by 3 image needs 24. A shorter buffer is
    // never handed to GL.
    if (image.width > 0 && image.height > 0 && image.rgba.size() >= std::size_t{image.width} * image.height * 4) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height),
                   0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    }
    return id;
  }
  void destroy(std::uint64_t texture) override {
    const auto it = std::find(owned_.begin(), owned_.end(), static_cast<GLuint>(texture));
    if (it == owned_.end()) return;
    glDeleteTextures(1, &*it);
    owned_.erase(it);
  }

 private:
  std::vector<GLuint> owned_;
};

}  // namespace

std::unique_ptr<ThumbnailTextures> gl_thumbnail_textures() { return std::make_unique<GlThumbnailTextures>(); }

}  // namespace sketvane::ui
