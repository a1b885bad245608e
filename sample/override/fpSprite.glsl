// Sprites with their outline: the sprite's own texel (times the vertex colour) over a dark glow,
// the sprite's coverage averaged over the texel and its eight neighbours uSpriteBlurAmount texels
// away. The glow alone would leave the creature a pale smear.
uniform sampler2D uTex;
uniform vec2 uTcScale;
uniform float uSpriteBlurAmount;
uniform float uBrightness;
uniform float uGamma;

varying vec2 vTc;
varying vec4 vColor;

vec3 Correct(vec3 c)
{
    // Built in only while the gamma is not 1 (the engine defines it then).
#ifdef GAMMA_CORRECTION
    c = pow(c, vec3(1.0 / uGamma));
#endif
    return c + vec3(uBrightness);
}

void main()
{
    vec2 d = uSpriteBlurAmount * uTcScale;
    float a = 0.0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            a += texture2D(uTex, vTc + vec2(float(i), float(j)) * d).a;
    vec4 c = texture2D(uTex, vTc) * vColor;
    float glow = vColor.a * a / 9.0;
    float alpha = c.a + glow * (1.0 - c.a);
    // The glow is black: only the sprite brings colour.
    vec3 rgb = alpha > 0.0 ? c.rgb * c.a / alpha : vec3(0.0);
    gl_FragColor = vec4(Correct(rgb), alpha);
}
