#version 330

in vec4 vertexTint;
out vec4 color;

void main() {
    color = vertexTint;
}
