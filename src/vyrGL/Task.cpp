/*
 * Puts a task on the main thread and hooks callbacks to its start and completion events: pre
 * pushes GL's attributes and the current matrix, and post pops them in reverse order.
 */
#include <vyrGL/Task.h>

#include <vyr/scheduler/Thread.h>

#include "vyrGL/GlCheck.h"

namespace vyrGL {

Task::Task(const vyr::Name& name, vyr::Device* device) : vyr::Task(name, device) {
    setTargetThread(vyr::Thread::getMainThread());
    getStartEvent().addCallback(&m_preCallback);
    getCompletionEvent().addCallback(&m_postCallback);
}

Task::~Task() = default;

void Task::pre(vyr::Task* /*task*/) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushMatrix();
    VYR_GL_CHECK();
}

void Task::post(vyr::Task* /*task*/) {
    glPopMatrix();
    glPopAttrib();
    VYR_GL_CHECK();
}

} // namespace vyrGL
