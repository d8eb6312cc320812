// Shows what the shell placed in the page, and lets the user call the bridge.
const internals = window.__SHELL_INTERNALS__;

const facts = {
    'inside the shell': internals ? 'yes' : 'no (open this page in the app)',
    'address': location.href,
    'window size': `${innerWidth} × ${innerHeight}`,
    'colour scheme': matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light',
};
const list = document.getElementById('facts');
for (const [name, value] of Object.entries(facts)) {
    list.insertAdjacentHTML('beforeend', '<dt></dt><dd></dd>');
    list.lastElementChild.previousElementSibling.textContent = name;
    list.lastElementChild.textContent = value;
}

const calls = [
    ['Print the page', 'plugin:webview|print'],
    ['Maximise the window', 'plugin:window|internal_toggle_maximize'],
    ['An unknown command', 'no_such_command'],
    ['Fetch channel data', 'plugin:__SHELL_CHANNEL__|fetch'],
];
const answers = document.getElementById('answers');
for (const [label, command] of calls) {
    const button = document.createElement('button');
    button.textContent = label;
    button.addEventListener('click', async () => {
        const line = document.createElement('li');
        try {
            line.textContent = `${command} → ok: ${JSON.stringify(await internals.invoke(command))}`;
        } catch (error) {
            line.textContent = `${command} → refused: ${error}`;
        }
        answers.prepend(line);
    });
    document.getElementById('calls').append(button);
}
