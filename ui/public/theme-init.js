// Applies the stored dark theme before the first paint; a file, not inline, so the page policy needs no hash.
(function () {
  try {
    if (window.localStorage.getItem("vextorin-theme") === "dark") {
      document.documentElement.classList.add("dark");
    }
  } catch (e) {
    // storage unavailable: light theme
  }
})();
