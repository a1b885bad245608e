// Sprite glow: the sprite's coverage averaged over the texel and its eight neighbours
// uSpriteBlurAmount texels away, drawn in the vertex colour.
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
    gl_FragColor = vec4(Correct(vColor.rgb), vColor.a * a / 9.0);
}
