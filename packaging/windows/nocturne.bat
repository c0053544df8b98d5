@echo off
rem Drop scores on this file in Explorer: each is converted by quillbeat.exe
rem with the options below, and its MSD file written beside it. These are
rem the options of examples\nocturne.3mle: the first tempo in every channel
rem and the custom MML file examples\nocturne.custom. For options of your
rem own, copy this file beside quillbeat.exe, give it a name of its own and
rem change the line "set OPTIONS=" (quillbeat.txt lists every option; %%~dp0
rem is the folder of this file). -w lists every change made to the music.
setlocal
set OPTIONS=-w -ft -acf "%~dp0examples\nocturne.custom"
if not "%~1"=="" goto next
echo Drop one or more scores on %~nx0 to convert them with: %OPTIONS%
goto end
:next
if "%~1"=="" goto end
echo.
echo %~f1
"%~dp0quillbeat.exe" %OPTIONS% "%~f1"
if errorlevel 1 goto failed
echo Written: %~f1.msd
goto done
:failed
echo Not converted: no MSD file was written.
:done
shift
goto next
:end
echo.
pause
