// Video frames in grey: the luma plane alone (see fpYUV for the layout).
uniform sampler2D uTex;
uniform sampler2D uTex2;
uniform float uBrightness;
uniform float uGamma;

varying vec2 vTc;
varying vec4 vColor;

vec3 Correct(vec3 c)
{
    if (uGamma != 1.0)
        c = pow(c, vec3(1.0 / uGamma));
    return c + vec3(uBrightness);
}

void main()
{
    float l = clamp(1.164 * (texture2D(uTex, vTc).r - 16.0 / 255.0), 0.0, 1.0);
    vec4 c = vec4(vec3(l), texture2D(uTex2, vTc).a) * vColor;
    gl_FragColor = vec4(Correct(c.rgb), c.a);
}
