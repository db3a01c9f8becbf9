#version 330

in vec3 position;
in vec4 tint;

out vec4 vertexTint;

void main() {
    gl_Position = vec4(position, 1.0);
    vertexTint = tint;
}
