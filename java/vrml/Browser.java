// Browser: the world's browser as scripts see it; its calls come with the
// browser natives.
package vrml;

public class Browser {
    public Browser() {
    }
}
