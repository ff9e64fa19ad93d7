// The eight scene recipes. Each draws the whole frame from the music time t and the band
// levels: reset, projection, camera, mesh pose, colour, picture, mesh, at most one screen
// effect, and an overlay flash (first, as the background, in scene_0 and scene_1).

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "assets/assets.h"
#include "render/render.h"
#include "scenes/scenes.h"
#include "sound/sound.h"

// ---------------------------------------------------------------------------------------
// Helpers

constexpr float NEAR_PLANE = 0.1f;
constexpr float FAR_PLANE = 1000.0f;

static void look_at(double eye_x, double eye_y, double eye_z, double at_x, double at_y,
                    double at_z)
{
    gluLookAt(eye_x, eye_y, eye_z, at_x, at_y, at_z, 0.0, 1.0, 0.0);
}

// A mesh point (x, y, z) lands at (64 - x, z - 64, k y): the relief stands upright facing
// the camera on the negative z side, its heights scaled by k.
static void standing_pose(double k)
{
    glScalef(1.0f, 1.0f, static_cast<float>(k));
    glRotatef(180.0f, 0.0f, 0.0f, 1.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    glTranslatef(-64.0f, 0.0f, -64.0f);
}

// The relief lies in the x-z plane, centred, its heights pointing down.
static void lying_pose()
{
    glTranslatef(-64.0f, 0.0f, -64.0f);
}

static void set_colour(double r, double g, double b)
{
    glColor3f(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

// A random draw mapped as the camera jitter wants it: draw/16384 - offset.
static double jitter(int draw, double offset)
{
    return draw / 16384.0 - offset;
}

// ---------------------------------------------------------------------------------------
// Scenes

void scene_0(float t)
{
    double b = std::pow(0.2 * high_level, 5);
    overlay_flash(t, VIEW_FULL); // opaque: the background the relief darkens
    reset_scene_state(0);
    set_perspective_view(70.0f, NEAR_PLANE, FAR_PLANE, VIEW_FULL);
    look_at(10.0 * low_level - 20.0, 35.0 * std::cos(5.2 * t), -70.0, 0.0, 0.0, 0.0);
    standing_pose(1.0 - 0.01 * t);
    set_colour(b, b, b);
    bind_texture(face1); // after the projection, which resets the texture matrix
    draw_mesh(bump1, DRAW_NO_DEPTH | DRAW_DARKEN);
}

void scene_1(float t)
{
    double b = std::pow(0.2 * bass_level, 4);
    int r1 = rand15();
    int r2 = rand15();
    overlay_flash(t, VIEW_FULL);
    reset_scene_state(0);
    set_perspective_view(50.0f, NEAR_PLANE, FAR_PLANE, VIEW_FULL);
    look_at(15.0 * std::sin(std::trunc(5.0 * t) + 5.182 * t) + 10.0 * jitter(r1, 0.5),
            8.0 * jitter(r2, 0.5), -90.0, 0.0, 0.0, 0.0);
    standing_pose(0.4);
    set_colour(b, 0.4 * b, b);
    bind_texture(fylomap);
    draw_mesh(fylodem, DRAW_NO_DEPTH | DRAW_MULTIPLY);
}

void scene_2(float t)
{
    double b = std::pow(0.75 * high_level, 4);
    reset_scene_state(1);
    set_perspective_view(50.0f, NEAR_PLANE, FAR_PLANE, 0);
    look_at(high_level + 30.0 * std::sin(1.776 * t) + 20.0,
            bass_level + 20.0 * std::sin(2.91 * t), -60.0, 0.0, 0.0, 0.0);
    standing_pose(0.5);
    set_colour(0.3 * b, b, 0.3 * b);
    bind_texture(quenmap);
    draw_mesh(quendem, 0);
    blur_screen(5, static_cast<float>(std::pow(0.3 * mid_level, 4)), VIEW_FULL);
    overlay_flash(t, VIEW_FULL | DRAW_MULTIPLY);
}

void scene_3(float t)
{
    double b = std::pow(mid_level, 4);
    double h = 0.1 * high_level;
    reset_scene_state(1);
    set_perspective_view(90.0f, NEAR_PLANE, FAR_PLANE, 0);
    look_at(20.0 * std::sin(h + 0.912 * t), -20.0, 20.0 * std::sin(1.241 * t - h), 0.0, -30.0,
            0.0);
    lying_pose();
    set_colour(b, b, b);
    bind_texture(vemsimap);
    draw_mesh(quendem, DRAW_NO_CULL);
    blur_screen(6, static_cast<float>(std::pow(high_level, 2)), VIEW_FULL);
    overlay_flash(t, VIEW_FULL | DRAW_ADD);
}

void scene_4(float t)
{
    double b = std::pow(0.3 * low_level, 4);
    int r1 = rand15();
    int r2 = rand15();
    reset_scene_state(0);
    glClearColor(static_cast<float>(0.2 * b), static_cast<float>(b), static_cast<float>(b), 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set_perspective_view(110.0f, NEAR_PLANE, FAR_PLANE, 0);
    look_at(6.0 * jitter(r1, 0.25), 6.0 * jitter(r2, 0.25), -50.0, 0.0, 0.0, 0.0);
    standing_pose(0.5);
    set_colour(1.0, 1.0, 1.0);
    bind_texture(zubomap);
    draw_mesh(zubodem, DRAW_NO_DEPTH | DRAW_DARKEN);
    ripple_screen(FSOUND_DSP_GetSpectrum(), 1.0f, VIEW_FULL);
    overlay_flash(t, VIEW_FULL | DRAW_ADD);
}

void scene_5(float t)
{
    double b = std::pow(0.15 * bass_level, 5);
    double k = 17.0 * std::trunc(32.0 * t); // the eye jumps twice per beat
    reset_scene_state(1);
    set_perspective_view(90.0f, NEAR_PLANE, FAR_PLANE, VIEW_FULL);
    look_at(30.0 * std::sin(k + 4.76 * t), 30.0 * std::sin(k + 3.28 * t), -50.0, -10.0, 0.0,
            0.0);
    standing_pose(0.4 + 0.2 * std::sin(4.77 * t));
    set_colour(0.5 * b, 0.5 * b, b);
    bind_texture(dakelmap);
    draw_mesh(dakeldem, 0);
    overlay_flash(t, VIEW_FULL | DRAW_ADD);
}

void scene_6(float t)
{
    double b = std::pow(0.3 * low_level, 4);
    double n = std::trunc(4.0 * t); // the eye jumps every four beats
    reset_scene_state(0);
    glClear(GL_DEPTH_BUFFER_BIT); // colour: whatever the last swap left behind
    set_perspective_view(90.0f, NEAR_PLANE, FAR_PLANE, 0);
    look_at(20.0 * std::sin(n + 5.76 * t), 30.0 * std::sin(7.28 * t - n) - 20.0, -60.0, 0.0,
            0.0, 0.0);
    standing_pose(0.6);
    set_colour(b, 0.5 * b, 0.5 * b);
    bind_texture(vemsimap);
    draw_mesh(vemsidem, 0);
    ripple_screen(FSOUND_DSP_GetSpectrum(), 1.0f, VIEW_FULL);
    overlay_flash(t, VIEW_FULL | DRAW_MULTIPLY);
}

void scene_end(float t)
{
    double b = 0.2 * bass_level;
    reset_scene_state(1);
    set_perspective_view(30.0f, NEAR_PLANE, FAR_PLANE, VIEW_FULL);
    look_at(15.0 * std::sin(1.977 * t), 20.0, 15.0 * std::cos(2.441 * t), 0.0, 0.0, 0.0);
    lying_pose();
    set_colour(b, b, b);
    bind_texture(quenmap);
    draw_mesh(quendem, DRAW_NO_CULL);
    float c = t - END_FROM_BLOCK; // the logo fades in over one block and keeps growing
    draw_fullscreen_quad(logo, 0.0f, 0.0f, static_cast<float>(1.0 + 0.1 * c), 0.0f,
                         c < 1.0f ? c : 1.0f, VIEW_FULL | DRAW_DARKEN);
    overlay_flash(t, VIEW_FULL | DRAW_ADD);
}
