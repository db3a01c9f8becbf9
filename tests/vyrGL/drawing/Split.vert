#version 330

// A position whose x and whose y and z come from columns of their own.
in float x;
in vec2 yz;

void main() {
    gl_Position = vec4(x, yz, 1.0);
}
