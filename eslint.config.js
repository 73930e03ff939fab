// The lint of `npm run lint`: only names. An unused one is dead code or a
// forgotten step, an undefined one a fault that waits for its line to run, a
// shadowed one the next fault. Layout is left to .editorconfig.
import globals from 'globals';

const PAGINA = ['frame', 'data', 'cloud', 'cafe', 'till', 'reception', 'parties', 'settings', 'import', 'reservar', 'creador'];

export default [
  { ignores: ['app/', 'build/', 'node_modules/', 'bench/out/'] },
  {
    files: ['**/*.js', '**/*.mjs'],
    languageOptions: { ecmaVersion: 'latest', sourceType: 'module' },
    // A few files say why they break a rule that this set does not hold.
    linterOptions: { reportUnusedDisableDirectives: 'off' },
    rules: {
      'no-unused-vars': ['error', {
        args: 'after-used',
        argsIgnorePattern: '^_',
        varsIgnorePattern: '^_',
        ignoreRestSiblings: true,
      }],
      'no-undef': 'error',
      'no-shadow': ['error', { builtinGlobals: false }],
    },
  },
  // The pages, and the desktop's own scripts and test pages.
  {
    files: [...PAGINA.map((c) => `${c}/**/*.js`), 'shell/pruebas/paginas/**/*.js', 'server/admin/*.js'],
    languageOptions: { globals: globals.browser },
  },
  // The rules also run in the backend: only what both have.
  {
    files: ['rules/**/*.js'],
    ignores: ['**/*.test.js', '**/*.test-helper.js'],
    languageOptions: { globals: globals['shared-node-browser'] },
  },
  {
    files: ['shell/src/guiones/*.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  // Node: the backend, the tools, the benchmarks and every test. A test's
  // page.evaluate callbacks run in the page, so tests see the browser's names too.
  {
    files: ['server/**/*.js', 'tools/**/*.{js,mjs}', 'bench/**/*.mjs', 'shell/pruebas/*.mjs', 'eslint.config.js'],
    ignores: ['server/admin/**'],
    languageOptions: { globals: globals.node },
  },
  {
    files: ['**/*.test.js', '**/*.test.mjs', '**/*.test-helper.js', 'bench/**/*.mjs', 'shell/pruebas/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
