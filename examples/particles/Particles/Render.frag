#version 120
// A ball lit from the upper left, whose rim fades into the background, as do the balls far away.

varying vec3 colour;
varying float haze;

const vec3 LIGHT = vec3(-0.45, 0.6, 0.66);
const vec3 BACKGROUND = vec3(0.015, 0.02, 0.045);

void main() {
    vec2 p = gl_PointCoord * 2.0 - 1.0;
    float r2 = dot(p, p);
    if (r2 > 0.95)
        discard;
    vec3 normal = vec3(p.x, -p.y, sqrt(1.0 - r2));
    float diffuse = max(dot(normal, LIGHT), 0.0);
    float highlight = pow(max(dot(reflect(-LIGHT, normal), vec3(0.0, 0.0, 1.0)), 0.0), 24.0);
    vec3 shaded = colour * (0.25 + 0.85 * diffuse) + vec3(0.5 * highlight);
    gl_FragColor = vec4(mix(shaded, BACKGROUND, 0.8 * haze), smoothstep(0.95, 0.75, r2));
}
