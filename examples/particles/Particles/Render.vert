#version 120
// Looks at the particles from "eye" towards "target", with a vertical field of view of 40 degrees.

attribute vec3 position;
attribute vec3 velocity;

uniform vec3 eye;
uniform vec3 target;
uniform float aspect;
uniform float pointSize;

varying vec3 colour;
varying float haze;

const float NEAR = 0.1;
const float FAR = 200.0;
const float FOCAL = 2.7474774; // 1 / tan(20 degrees)

// From slow to fast: deep blue, cyan, warm white, orange.
vec3 ramp(float t) {
    vec3 slow = vec3(0.10, 0.25, 0.85);
    vec3 middle = vec3(0.20, 0.80, 0.95);
    vec3 quick = vec3(1.00, 0.95, 0.80);
    vec3 fast = vec3(1.00, 0.45, 0.10);
    if (t < 0.33)
        return mix(slow, middle, t / 0.33);
    if (t < 0.66)
        return mix(middle, quick, (t - 0.33) / 0.33);
    return mix(quick, fast, min((t - 0.66) / 0.34, 1.0));
}

void main() {
    vec3 forward = normalize(target - eye);
    vec3 right = normalize(cross(forward, vec3(0.0, 1.0, 0.0)));
    vec3 up = cross(right, forward);
    vec3 offset = position - eye;
    float depth = dot(offset, forward);
    gl_Position = vec4(FOCAL * dot(offset, right) / aspect, FOCAL * dot(offset, up),
                       (FAR + NEAR) / (FAR - NEAR) * depth - 2.0 * FAR * NEAR / (FAR - NEAR), depth);
    gl_PointSize = max(pointSize / depth, 1.0);
    colour = ramp(length(velocity) / 9.0);
    haze = smoothstep(12.0, 28.0, depth);
}
