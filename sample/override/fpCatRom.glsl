// Post-processing blit: Catmull-Rom filtering of the area view, blended with plain bilinear
// filtering by uZoomStrength (0 bilinear, 1 Catmull-Rom); samples stay inside uTcClamp
// (left, top, right, bottom in 0..1).
uniform sampler2D uTex;
uniform vec2 uTcScale;
uniform float uZoomStrength;
uniform vec4 uTcClamp;

varying vec2 vTc;

vec4 Fetch(vec2 texel)
{
    return texture2D(uTex, clamp(texel * uTcScale, uTcClamp.xy, uTcClamp.zw));
}

vec4 Weights(float t)
{
    float t2 = t * t;
    float t3 = t2 * t;
    return vec4(-0.5 * t3 + t2 - 0.5 * t,
                1.5 * t3 - 2.5 * t2 + 1.0,
                -1.5 * t3 + 2.0 * t2 + 0.5 * t,
                0.5 * t3 - 0.5 * t2);
}

void main()
{
    vec2 p = vTc / uTcScale - 0.5;
    vec2 base = floor(p) + 0.5;
    vec2 f = p - floor(p);
    vec4 wx = Weights(f.x);
    vec4 wy = Weights(f.y);
    vec4 sum = vec4(0.0);
    for (int j = 0; j < 4; ++j) {
        vec4 row = Fetch(base + vec2(-1.0, float(j - 1))) * wx.x + Fetch(base + vec2(0.0, float(j - 1))) * wx.y +
                   Fetch(base + vec2(1.0, float(j - 1))) * wx.z + Fetch(base + vec2(2.0, float(j - 1))) * wx.w;
        sum += row * (j == 0 ? wy.x : j == 1 ? wy.y : j == 2 ? wy.z : wy.w);
    }
    vec4 linear = texture2D(uTex, clamp(vTc, uTcClamp.xy, uTcClamp.zw));
    gl_FragColor = mix(linear, clamp(sum, 0.0, 1.0), uZoomStrength);
}
