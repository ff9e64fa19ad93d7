// The GL error report and the command line.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/question_box.h"
#include "shell/shell.h"
#include "test_support.h"

static std::string report_output()
{
    begin_capture(1);
    report_gl_error();
    return end_capture(1);
}

TEST(GlErrorReport, PrintsTheNameOfEachCode)
{
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_EQ(report_output(), "");

    glEnable(0x1234); // not a capability
    EXPECT_EQ(report_output(), "\nGL_INVALID_ENUM\n");

    glViewport(0, 0, -1, -1);
    EXPECT_EQ(report_output(), "\nGL_INVALID_VALUE\n");

    glBegin(GL_TRIANGLES);
    glEndList(); // not allowed between begin and end
    glEnd();
    EXPECT_EQ(report_output(), "\nGL_INVALID_OPERATION\n");

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix(); // the stack holds only the current matrix
    EXPECT_EQ(report_output(), "\nGL_STACK_UNDERFLOW\n");

    GLint depth = 0;
    glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &depth);
    for (int i = 0; i < depth; i++)
        glPushMatrix();
    EXPECT_EQ(report_output(), "\nGL_STACK_OVERFLOW\n");
    for (int i = 0; i < depth - 1; i++)
        glPopMatrix();
    EXPECT_EQ(report_output(), "");
}

// One error is fetched per call; later calls report what is still pending, then nothing.
TEST(GlErrorReport, OneErrorPerFrame)
{
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(0x1234);
    glViewport(0, 0, -1, -1);
    std::string first = report_output();
    EXPECT_EQ(first, "\nGL_INVALID_ENUM\n");
    // Mesa keeps only the first error flag, so the second error may be gone by now; an
    // implementation with several flags reports it in the next frame.
    std::string second = report_output();
    EXPECT_TRUE(second == "" || second == "\nGL_INVALID_VALUE\n") << second;
    EXPECT_EQ(report_output(), "");
}

// A code outside the table: an incomplete framebuffer gives 0x506.
TEST(GlErrorReport, UnknownCode)
{
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer); // no attachment: incomplete
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    EXPECT_EQ(report_output(), "\nUNKNOWN GL_ERROR\n");
}

// What glutInit receives: every argument that is not ours, in order, argv[argc] null; a
// value after -display or -geometry is passed on even when it looks like one of ours.
TEST(CommandLine, OursTakenOutTheRestLeftForGlut)
{
    struct Case {
        std::vector<const char*> args;
        CommandAction action;
        int answer;
        std::vector<const char*> for_glut; // after argv[0]
        bool reduce_flashing = false;
    } cases[] = {
        {{}, COMMAND_RUN, 0, {}},
        {{"--window"}, COMMAND_RUN, ANSWER_NO, {}},
        {{"--fullscreen"}, COMMAND_RUN, ANSWER_YES, {}},
        {{"--window", "--fullscreen"}, COMMAND_RUN, ANSWER_YES, {}},
        {{"-sync", "--reduce-flashing", "--window"}, COMMAND_RUN, ANSWER_NO, {"-sync"}, true},
        {{"-display", ":1", "--window", "-sync", "-gldebug"}, COMMAND_RUN, ANSWER_NO,
         {"-display", ":1", "-sync", "-gldebug"}},
        {{"-geometry", "--window", "plain"}, COMMAND_RUN, 0, {"-geometry", "--window", "plain"}},
        {{"-display"}, COMMAND_RUN, 0, {"-display"}},
        {{"-h"}, COMMAND_HELP, 0, {}},
        {{"--window", "--version", "--bogus"}, COMMAND_VERSION, 0, {}},
        {{"--bogus", "--help"}, COMMAND_BAD_OPTION, 0, {}},
        // "--" ends the options: dropped, and what follows is GLUT's even when it looks ours
        {{"--"}, COMMAND_RUN, 0, {}},
        {{"--window", "--", "--fullscreen", "--bogus", "-sync"}, COMMAND_RUN, ANSWER_NO,
         {"--fullscreen", "--bogus", "-sync"}},
        {{"--", "--help"}, COMMAND_RUN, 0, {"--help"}},
        {{"-display", "--", "--window"}, COMMAND_RUN, ANSWER_NO, {"-display", "--"}},
        {{"--bogus", "--"}, COMMAND_BAD_OPTION, 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv = {const_cast<char*>("tiva")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        argv.push_back(nullptr);
        int argc = static_cast<int>(argv.size()) - 1;
        std::string label = c.args.empty() ? "(none)" : c.args[0];
        CommandLine line = read_command_line(&argc, argv.data());
        EXPECT_EQ(line.action, c.action) << label;
        if (c.action == COMMAND_BAD_OPTION) {
            EXPECT_STREQ(line.bad_option, c.args[0]);
        }
        if (c.action != COMMAND_RUN) continue;
        EXPECT_EQ(line.display_answer, c.answer) << label;
        EXPECT_EQ(line.reduce_flashing, c.reduce_flashing) << label;
        ASSERT_EQ(argc, static_cast<int>(c.for_glut.size()) + 1) << label;
        EXPECT_STREQ(argv[0], "tiva");
        for (size_t i = 0; i < c.for_glut.size(); i++)
            EXPECT_STREQ(argv[i + 1], c.for_glut[i]) << label;
        EXPECT_EQ(argv[argc], nullptr) << label;
    }
}
