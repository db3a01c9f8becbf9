#version 330

// A point for each row of positions, moved by an offset for each instance.
in vec3 position;
in vec3 offset;

void main() {
    gl_Position = vec4(position + offset, 1.0);
}
