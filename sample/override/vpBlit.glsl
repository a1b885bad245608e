// Vertex stage of the post-processing blit of the area view onto the screen.
attribute vec3 aPos;
attribute vec2 aTc;

uniform vec4 uST;
uniform vec2 uTcScale;

varying vec2 vTc;

void main()
{
    gl_Position = vec4(aPos.xy * uST.xy + uST.zw, aPos.z, 1.0);
    vTc = aTc * uTcScale;
}
