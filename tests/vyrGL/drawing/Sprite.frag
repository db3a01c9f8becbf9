#version 120

// Black, unless the point's texture coordinates run across it.
void main() {
    gl_FragColor = vec4(gl_TexCoord[0].st, 0.0, 1.0);
}
