// Vertex stage of video frames. The frame's texture holds the three planes, so the coordinates the
// movie gives address the luma plane; the fragment stage finds the chroma planes from them.
attribute vec3 aPos;
attribute vec2 aTc;
attribute vec4 aColor;

uniform vec4 uST;
uniform vec2 uTcScale;

varying vec2 vTc;
varying vec4 vColor;

void main()
{
    gl_Position = vec4(aPos.xy * uST.xy + uST.zw, aPos.z, 1.0);
    vTc = aTc * uTcScale;
    vColor = aColor;
}
