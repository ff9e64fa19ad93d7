// Pictures of every scene under the real assets and the real soundtrack: the spectrum of
// each frame is computed from the decoded music at the frame's time, as the live sound
// layer computes it. Each scene, at a moment when it is on screen, must show a lit picture
// with detail, and its picture one beat later must differ.

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "capture/offline.h"
#include "scenes/scenes.h"
#include "sound/sound.h"
#include "sound/spectrum.h"
#include "test_support.h"

// ---------------------------------------------------------------------------------------
// Fixture

static DecodedMusic music;
static float frame_spectrum[SPECTRUM_SIZE];

static void load_once()
{
    if (music.frames > 0)
        return;
    start_offline_frames();
    ASSERT_TRUE(decode_music_file(MUSIC_PATH, &music));
}


// A frame read back with its luminance's mean and deviation, 0..255.
struct Shot {
    Picture picture;
    double mean = -1, deviation = 0;
};

static Shot read_shot()
{
    Shot s;
    s.picture = read_back_buffer(640, 480);
    const std::vector<unsigned char>& rgb = s.picture.rgb;
    double sum = 0, squares = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        double y = 0.299 * rgb[i] + 0.587 * rgb[i + 1] + 0.114 * rgb[i + 2];
        sum += y;
        squares += y * y;
    }
    double n = 640.0 * 480.0;
    s.mean = sum / n;
    s.deviation = std::sqrt(std::fmax(0.0, squares / n - s.mean * s.mean));
    return s;
}

static double mean_difference(const Shot& a, const Shot& b)
{
    const std::vector<unsigned char>& x = a.picture.rgb;
    const std::vector<unsigned char>& y = b.picture.rgb;
    double sum = 0;
    for (size_t i = 0; i < x.size(); i++)
        sum += std::abs(x[i] - y[i]);
    return sum / static_cast<double>(x.size());
}

// The picture at t, after the frames just before it, so effects that draw over the last
// frame (scene_6) see what the demo would have left there.
static Shot shot_at(float t)
{
    int32_t ms = ms_at_blocks(t);
    for (int i = 3; i >= 1; i--) { // the three frames before it at 60 frames a second
        draw_offline_frame(music, ms - i * 1000 / 60, frame_spectrum);
        glutSwapBuffers();
    }
    draw_offline_frame(music, ms, frame_spectrum);
    return read_shot();
}

// ---------------------------------------------------------------------------------------

// Each scene, on the brightest of its first eight beats on screen (the scenes flash with
// the hits, so "lit" is judged on the loud moments), shows a picture with light and detail,
// and the picture one beat later differs from it.
TEST(ScenePictures, EachSceneIsLitAndMovesWithTheBeat)
{
    load_once();
    const float beat = 1.0f / 16.0f; // one block is 16 beats
    // the spectrum is of the 1024 samples (23 ms) that end at the frame: a hit on the beat
    // shows a little after it
    const float hit_delay = 0.006f; // blocks, 33 ms
    struct Case {
        const char* name;
        int scene;
        int first_beat, last_beat;
    } cases[] = {
        {"intro", SCENE_INTRO, 2 * 16, 4 * 16 - 2}, {"scene_0", 0, 64, 272}, {"scene_1", 1, 64, 272},
        {"scene_2", 2, 64, 272}, {"scene_3", 3, 64, 272}, {"scene_4", 4, 64, 272},
        {"scene_5", 5, 64, 272}, {"scene_6", 6, 64, 272}, {"scene_end", SCENE_END, 17 * 16, 17 * 16 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shot best;
        float best_t = 0;
        int tried = 0;
        for (int b = c.first_beat; b < c.last_beat && tried < 8; b++) {
            float t = static_cast<float>(b) * beat + hit_delay;
            if (scene_for_time(t) != c.scene || scene_for_time(t + beat) != c.scene)
                continue;
            tried++;
            Shot p = shot_at(t);
            if (p.mean > best.mean) {
                best = p;
                best_t = t;
            }
        }
        ASSERT_GT(tried, 0);
        Shot later = shot_at(best_t + beat);
        double difference = mean_difference(best, later);
        printf("%-9s t = %6.3f: mean %5.1f, deviation %5.1f; a beat later: mean %5.1f, "
               "difference %5.1f\n", c.name, static_cast<double>(best_t), best.mean,
               best.deviation, later.mean, difference);
        EXPECT_GT(best.mean, 12.0);
        EXPECT_GT(best.deviation, 3.0); // the intro is blurred soft on purpose
        EXPECT_GT(difference, 4.0);
    }
}
