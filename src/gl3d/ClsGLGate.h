#pragma once
// The page of the page-turn movies: one picture as a textured quad whose left edge lies on the y axis, so that a
// turn about Y turns it like the page of a book. It draws in the renderer's context (CTexture.h), which uploads
// its texture (and so keeps it within the context's texture size) and deletes it with the page.
#include "drawing/cCairo.h"
#include "gl3d/SceneMath.h"

namespace coffrel::gl3d {

class CTexture;

class ClsGLGate {
public:
    explicit ClsGLGate(CTexture& owner);
    ~ClsGLGate();
    ClsGLGate(const ClsGLGate&) = delete;
    ClsGLGate& operator=(const ClsGLGate&) = delete;

    // Uploads the surface as a new texture into target, filtered by filter; false without a surface.
    bool LoadGLTexture(const SurfacePtr& tsrf, unsigned& target, int filter);
    // Replaces the texture by the surface's and shapes the quad to its proportions, hinged on x = 0. Without a
    // surface the previous texture is deleted all the same and the quad keeps its shape.
    void Start(const SurfacePtr& tsrf, float ratio, float mvX, float mvY, float mvZ);
    void display(bool doDepth);
    void scaleTo(float v) { m_scale = v; }
    void RotateABSTo(float x, float y, float z) { m_angle = {x, y, z}; }
    void RotateTo(float x, float y, float z)
    {
        m_angle[0] += x;
        m_angle[1] += y;
        m_angle[2] += z;
    }
    void centerTo(float x, float y) { m_center = {x, y}; }
    void PositionTo(float x, float y, float z) { m_pos = {x, y, z}; }

    unsigned texture() const { return m_texture; }
    const Quad& quad() const { return m_quad; }
    const std::array<float, 3>& angles() const { return m_angle; }
    float scale() const { return m_scale; }

private:
    CTexture& m_owner;
    unsigned m_texture = 0;
    float m_width = 0, m_height = 0;
    std::array<float, 3> m_angle{};
    std::array<float, 3> m_pos{0, 0, -3};
    std::array<float, 2> m_center{};
    float m_scale = 0;
    Quad m_quad = unitQuad();
};

}  // namespace coffrel::gl3d
