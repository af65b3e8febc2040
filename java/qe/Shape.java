// Shape: a node of any type but the grouping ones, as the plug-in hands it to
// Java. For a Shape node: the material of its object and its texture movie.
package qe;

import dazu.diri.QeApi;

public class Shape extends vrml.node.Node {
    // Colour codes of getColor and setColor.
    public static final int AMBIENT = 1, DIFFUSE = 2, SPECULAR = 3, EMISSIVE = 4;

    public Shape(int qeNode) {
        super(qeNode);
    }

    // The colour into out (3 floats) and returned; null for a bad code.
    public float[] getColor(int code, float[] out) {
        return QeApi.getColor(qeNode, code, out);
    }

    public void setColor(int code, float[] rgb) {
        QeApi.setColor(qeNode, code, rgb);
    }

    public float getShininess() {
        return QeApi.getShininess(qeNode);
    }

    public void setShininess(float value) {
        QeApi.setShininess(qeNode, value);
    }

    public float getTransparency() {
        return QeApi.getTransparency(qeNode);
    }

    public void setTransparency(float value) {
        QeApi.setTransparency(qeNode, value);
    }

    public void play3DMovie() {
        QeApi.play3DMovie(qeNode);
    }

    public void pause3DMovie() {
        QeApi.pause3DMovie(qeNode);
    }

    public void set3DMovieSpeed(float speed) {
        QeApi.set3DMovieSpeed(qeNode, speed);
    }

    public float get3DMovieSpeed() {
        return QeApi.get3DMovieSpeed(qeNode);
    }

    public int get3DMovieFrame() {
        return QeApi.get3DMovieFrame(qeNode);
    }

    public int get3DMovieFrameNum() {
        return QeApi.get3DMovieFrameNum(qeNode);
    }

    public void set3DMovieFrame(int frame) {
        QeApi.set3DMovieFrame(qeNode, frame);
    }

    public void set3DMovieNextFrame() {
        QeApi.set3DMovieNextFrame(qeNode);
    }

    public void set3DMoviePrevFrame() {
        QeApi.set3DMoviePrevFrame(qeNode);
    }

    public String[] getTextureFilename() {
        return QeApi.getTextureFilename(qeNode);
    }

    public void setTextureFilename(String[] names) {
        QeApi.setTextureFilename(qeNode, names);
    }

    public float getTextureFraction() {
        return QeApi.getTextureFraction(qeNode);
    }

    public float setTextureFraction(float fraction) {
        return QeApi.setTextureFraction(qeNode, fraction);
    }

    public float getAmbientIntensity() {
        return QeApi.getAmbientIntensity(qeNode);
    }

    public void setAmbientIntensity(float intensity) {
        QeApi.setAmbientIntensity(qeNode, intensity);
    }

    public String getName() {
        return QeApi.getName(qeNode);
    }

    public String getComment() {
        return QeApi.getComment(qeNode);
    }

    public void setComment(String comment) {
        QeApi.setComment(qeNode, comment);
    }
}
